#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/testframework/stringparameter.h"
#include "pci/pcitest.h"

// Every option card of the input file sits where the file says: each expected entry
// matches a function of the PCI summary in a numbered slot.
class OptionCardVerTest : public PciTest<OptionCardVerTest> {
public:
    // Vendor, device, subsystem vendor, subsystem id, slot number.
    using Entry = std::array<std::uint32_t, 5>;
    static constexpr std::uint32_t kAny = 0xFFFF;
    // The input file lists at most this many cards.
    static constexpr std::size_t kMaxCards = 50;
    // The location is held in this many characters, its terminator included.
    static constexpr std::size_t kLocationSize = 80;

    // The parameter is neither defined nor listed (the class registry's creator).
    OptionCardVerTest() = default;
    OptionCardVerTest(const OptionCardVerTest& other) = default;
    explicit OptionCardVerTest(Device* device);

    std::string GetClassName() const override { return "OptionCardVerTest"; }
    bool Run(XmlObject& command) override;

    // Every field of the expected entry that is not "any" equals the present one's.
    static bool Matches(const Entry& expected, const Entry& present);
    // The functions of the summary in a numbered slot, in document order.
    static std::vector<Entry> PresentEntries(const XmlObject& summary);
    // The cards of the input file; more than kMaxCards fails.
    static std::vector<Entry> ExpectedEntries(const XmlObject& file);

private:
    StringParameter location_;
};
