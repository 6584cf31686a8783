#pragma once
#include "common/testframework/enumerationparameter.h"
#include "pci/pcitest.h"

// Checks an expander slot's decision against what the operator expects ("verifymode").
class PciExpanderCardSlotTest : public PciTest<PciExpanderCardSlotTest> {
public:
    PciExpanderCardSlotTest() = default;
    // Fresh parameter, defined at the copy's next run.
    PciExpanderCardSlotTest(const PciExpanderCardSlotTest& other) : PciTest(other) {}
    explicit PciExpanderCardSlotTest(Device* device);
    std::string GetClassName() const override { return "PciExpanderCardSlotTest"; }
    bool IsExclusive() const override { return true; }
    void DefineParameters() override;
    bool Run(XmlObject& command) override;

private:
    EnumerationParameter verifyMode_;
};
