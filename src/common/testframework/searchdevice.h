#pragma once
#include <string>

#include "common/testframework/device.h"

// The bare device used as the lookup key of a component's device set.
class SearchDevice : public Device {
public:
    SearchDevice();
    SearchDevice(const SearchDevice& other);
    explicit SearchDevice(const std::string& name);  // the name as given, no numbering
    ~SearchDevice() override;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;  // nothing
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "SearchDevice"
    Persistent* Clone() const override;
    void DoID(XmlObject& element, bool catalog) override;  // nothing
};
