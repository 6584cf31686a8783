#pragma once
#include "common/testframework/booleanparameter.h"
#include "pci/hotplugtest.h"

// The tests of one hot-plug slot, chosen by the command's boolean parameters; they act
// on the slot of their device's number in the hot-plug data file.

// Switches the slot's power on or off, or verifies it; an occupied slot is protected
// unless "override" is given.
class PCIHotplugSlotPowerTest : public HotplugOperatorTest<PCIHotplugSlotPowerTest> {
public:
    PCIHotplugSlotPowerTest() = default;
    // Fresh parameters, defined at the copy's next run.
    PCIHotplugSlotPowerTest(const PCIHotplugSlotPowerTest& other) : HotplugOperatorTest(other) {}
    explicit PCIHotplugSlotPowerTest(Device* device);
    std::string GetClassName() const override { return "PCIHotplugSlotPowerTest"; }
    void DefineParameters() override;
    bool Run(XmlObject& command) override;

private:
    // Passes unless the state contradicts "on" or "off"; step names the log line.
    bool Verify(std::int32_t slot, const char* step) const;

    BooleanParameter on_;
    BooleanParameter off_;
    BooleanParameter verify_;
    BooleanParameter override_;
};

// Switches the slot's power (green) or attention (amber) indicator on or off.
class PCIHotplugLEDTest : public HotplugOperatorTest<PCIHotplugLEDTest> {
public:
    PCIHotplugLEDTest() = default;
    PCIHotplugLEDTest(const PCIHotplugLEDTest& other) : HotplugOperatorTest(other) {}
    explicit PCIHotplugLEDTest(Device* device);
    std::string GetClassName() const override { return "PCIHotplugLEDTest"; }
    void DefineParameters() override;
    bool Run(XmlObject& command) override;

private:
    BooleanParameter green_;
    BooleanParameter amber_;
    BooleanParameter on_;
    BooleanParameter off_;
};
