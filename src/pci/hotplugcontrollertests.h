#pragma once
#include <cstdint>
#include <map>

#include "common/testframework/numericparameter.h"
#include "pci/hotplugtest.h"

class cRandomNumber;

// The operator tests of every hot-plug slot's indicators and attention button. Each
// run works on the slots of the hot-plug data file, 1 to N.

// All indicators on; the operator confirms.
class PCIHotplugTest : public HotplugOperatorTest<PCIHotplugTest> {
public:
    PCIHotplugTest() = default;
    explicit PCIHotplugTest(Device* device);
    std::string GetClassName() const override { return "PCIHotplugTest"; }
    bool Run(XmlObject& command) override;
};

// Random numbers of amber, then green indicators lit from either end; the operator
// counts them four times.
class HotplugLEDCountTest : public HotplugOperatorTest<HotplugLEDCountTest> {
public:
    HotplugLEDCountTest() = default;
    explicit HotplugLEDCountTest(Device* device);
    std::string GetClassName() const override { return "HotplugLEDCountTest"; }
    void DefineParameters() override;
    bool Run(XmlObject& command) override;
};

// The count lit in part 2 after part 1 lit `first` of `slots` slots from the first: at
// least the slots part 1 left dark and at least 1, at most the slots there are.
std::uint32_t DrawSecondCount(cRandomNumber& random, std::uint32_t slots, std::uint32_t first);

// Both indicators of a random number of slots; the operator counts the indicators lit.
class PCIHotplugLEDRandomTest : public HotplugOperatorTest<PCIHotplugLEDRandomTest> {
public:
    PCIHotplugLEDRandomTest() = default;
    explicit PCIHotplugLEDRandomTest(Device* device);
    std::string GetClassName() const override { return "PCIHotplugLEDRandomTest"; }
    bool Run(XmlObject& command) override;
};

// The operator presses every slot's attention button; each press puts the slot's amber
// indicator out.
class PushbuttonHotplugTest : public HotplugOperatorTest<PushbuttonHotplugTest> {
public:
    PushbuttonHotplugTest() = default;
    PushbuttonHotplugTest(const PushbuttonHotplugTest& other) = default;
    explicit PushbuttonHotplugTest(Device* device);
    std::string GetClassName() const override { return "PushbuttonHotplugTest"; }
    void DefineParameters() override;
    void BeginRun(XmlObject& command) override;
    bool Run(XmlObject& command) override;

private:
    NumericParameter<int> timeout_;  // seconds for the first press
    // Each slot's masks as the run's first try found them, which every exit puts back.
    std::map<std::int32_t, std::uint16_t> masksBeforeRun_;
};
