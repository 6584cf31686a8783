#pragma once
#include <string>

#include "common/testframework/device.h"

// The placeholder of the option cards the machine must carry; its test reads them from
// an input file. It touches no hardware and has no catalog entry.
class OptionPciCard : public Device {
public:
    OptionPciCard() = default;
    OptionPciCard(const OptionPciCard& other) = default;
    // The name made unique in the component's device set.
    explicit OptionPciCard(const std::string& name);

    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "OptionPciCard"; }
    Persistent* Clone() const override { return new OptionPciCard(*this); }
    std::string GetDeviceType() const override { return "OptionPciCard"; }
    void DoID(XmlObject& element, bool catalog) override;
};
