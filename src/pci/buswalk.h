#pragma once
#include <cstdint>
#include <functional>
#include <string>

class XmlObject;

// The bus a bus test runs on: the decimal number after "pcibus" in the command's
// "device" attribute.
int BusNumberOfCommand(const XmlObject& command);

// One present function of a bus walk: its address and its identifier dword
// (device id in the upper half, vendor id in the lower), read a second time.
struct PresentFunction {
    int bus;
    int device;
    int function;
    std::uint32_t venDevId;
};

// Calls visit for every function of the bus (devices 0-31, functions 0-7) whose
// identifier dword is neither 0 nor all ones; stops early when visit returns false.
// Returns the number of present functions visited. Refused reads propagate.
int WalkPresentFunctions(int bus, const std::function<bool(const PresentFunction&)>& visit);
