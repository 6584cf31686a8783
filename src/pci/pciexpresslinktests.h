#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "common/testframework/numericparameter.h"
#include "pci/pcitest.h"

class XmlObject;

// The link tests of a PCI Express card. Widths are the Link Status field in place
// (lanes × 16), speeds the link speed codes.

// The negotiated width is the one the operator expects.
class PciExpressLaneSpeedTest : public PciTest<PciExpressLaneSpeedTest> {
public:
    PciExpressLaneSpeedTest() = default;
    // A fresh parameter, defined at the copy's next run.
    PciExpressLaneSpeedTest(const PciExpressLaneSpeedTest& other) : PciTest(other) {}
    explicit PciExpressLaneSpeedTest(Device* device);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    std::string GetClassName() const override { return "PciExpressLaneSpeedTest"; }
    bool IsExclusive() const override { return true; }
    void DefineParameters() override;
    bool Run(XmlObject& command) override;

private:
    NumericParameter<int> laneWidth_;
};

// The negotiated width, then speed, is the smaller of what the card and what its slot
// (the SMBIOS system-slot record of its slot number) support.
class ExpressWidthSpeedTest : public PciTest<ExpressWidthSpeedTest> {
public:
    using SlotLimits = std::pair<std::string, std::string>;  // data-bus width, link speed

    ExpressWidthSpeedTest() = default;
    explicit ExpressWidthSpeedTest(Device* device);

    std::string GetClassName() const override { return "ExpressWidthSpeedTest"; }
    bool IsExclusive() const override { return true; }
    // The caption and description; the test has no parameter.
    void DefineParameters() override;
    bool Run(XmlObject& command) override;

    // The texts of the first PCI Express slot record of that number in the SMBIOS
    // document; fails when there is none or it lacks either text.
    static SlotLimits GetSlotLimits(std::uint16_t slot);
    static SlotLimits SlotLimitsIn(const XmlObject& document, std::uint16_t slot);
    static std::uint32_t ParseSlotWidth(const std::string& text);
    static std::uint32_t ParseSlotSpeed(const std::string& text);
    static std::string LinkWidthText(std::uint32_t width);
    static std::string LinkSpeedText(std::uint32_t speed);
};
