#pragma once
#include <string>

// One entry of a device's property list, described as a "property" child.
struct DeviceProperty {
    std::string name;
    std::string caption;
    std::string value;
};
