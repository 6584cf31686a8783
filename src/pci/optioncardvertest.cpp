/*
 * Checks that the option cards listed in an input file are present in their slots. Run turns the
 * PCI summary and the file into lists of five-number entries, then looks for a present function
 * matching each expected card. Fields the file leaves open hold kAny and match everything. The
 * first card without a match ends the test with an error naming its IDs and slot.
 */
#include "pci/optioncardvertest.h"

#include <cstdio>
#include <cstdlib>

#include "common/foundation/classregistry.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/siblinglibrary.h"

PCITEST_REGISTER_CLASS(OptionCardVerTest)

namespace {

// The order fixes the meaning of each Entry index: kSlot must stay the position of "slotNumber",
// and the missing-card message prints the values in this same order.
constexpr const char* kFields[] = {"vendorID", "deviceID", "subVendorID", "subsystemID", "slotNumber"};
constexpr std::size_t kSlot = 4;
// Used twice when a card is missing: unformatted as the error's first argument, and as the format
// of its second.
const char kMissingCard[] =
    "Option PCI device VendorID: %04X, ProductID: %04X, SubVendorID: %04X SubDevId: %04X in "
    "Slot %d is missing or not in the proper slot";
const char kUnloadable[] = "Unable to locate and load the Input File.";

// Hexadecimal text; keep when it is empty, "FFFF" or has no leading hexadecimal digit.
void ReadHex(const std::string& text, std::uint32_t& value)
{
    if (text.empty() || text == "FFFF")
        return;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    // Parsing stops at the first character that is not a hexadecimal digit, so "1A" and "1A h"
    // both give 26, while "xyz" leaves value as it was.
    if (end != text.c_str())
        value = static_cast<std::uint32_t>(parsed);
}

// Starting from wildcards means that a field the file omits places no demand on the card.
OptionCardVerTest::Entry AnyCard()
{
    OptionCardVerTest::Entry entry;
    entry.fill(OptionCardVerTest::kAny);
    return entry;
}

// The file at the location; a location longer than its buffer names no file.
XmlObject LoadInputFile(const std::string& location)
{
    XmlObject file;
    // The tests run left to right, so an empty or overlong location is refused before a load is
    // tried.
    if (location.empty() || location.size() >= OptionCardVerTest::kLocationSize || !file.Load(location) ||
        file.GetName().empty())
        throw PmrError(kUnloadable, "", "");
    return file;
}

}  // namespace

OptionCardVerTest::OptionCardVerTest(Device* device)
    : PciTest("OptionCardVerTest", device, "Option Card Verification Test",
              "This test verifies that the Option PCI card is in the proper slot.", false)
{
    localOnly = true;
    location_.Define("InputFileLocation", Translate("Input test file location and name"),
                     Translate("The location and name of the Input test file"), "");
    AddParameter(&location_);
}

bool OptionCardVerTest::Matches(const Entry& expected, const Entry& present)
{
    for (std::size_t field = 0; field < expected.size(); ++field) {
        // Only the expected side can hold a wildcard. An entry with vendor 0x1234 and the rest
        // kAny matches every present function of that vendor.
        if (expected[field] != kAny && expected[field] != present[field])
            return false;
    }
    return true;
}

std::vector<OptionCardVerTest::Entry> OptionCardVerTest::PresentEntries(const XmlObject& summary)
{
    // Every function counts, however many there are: one left out would be reported
    // missing while it is there.
    std::vector<Entry> present;
    for (auto function = summary.ChildrenBegin(); function != summary.ChildrenEnd(); ++function) {
        Entry entry = AnyCard();
        for (std::size_t field = 0; field < entry.size(); ++field)
            entry[field] =
                static_cast<std::uint32_t>(std::strtoul(function->GetProperty(kFields[field]).c_str(), nullptr, 16));
        // Text without a hexadecimal digit parses as 0, so a function with no readable slot number
        // is left out along with those in slot 0.
        if (entry[kSlot] != 0)
            present.push_back(entry);
    }
    return present;
}

std::vector<OptionCardVerTest::Entry> OptionCardVerTest::ExpectedEntries(const XmlObject& file)
{
    std::vector<Entry> expected;
    for (auto card = file.ChildrenBegin(); card != file.ChildrenEnd(); ++card) {
        if (CompareNoCase(card->GetName(), "OPTION_CARD") != 0)
            continue;
        // Checked before adding, so exactly kMaxCards cards are accepted and the next one throws.
        if (expected.size() == kMaxCards)
            throw PmrError(FormatString("The Input File lists more than %zu option cards", kMaxCards), "", "");
        Entry entry = AnyCard();
        // Several PCIINFO children merge into one entry: a later value replaces an earlier one,
        // while an empty or "FFFF" attribute keeps it.
        for (const XmlObject* info : card->ChildrenNamed("PCIINFO")) {
            for (std::size_t field = 0; field < entry.size(); ++field)
                ReadHex(info->GetAttribute(kFields[field]), entry[field]);
        }
        expected.push_back(entry);
    }
    return expected;
}

bool OptionCardVerTest::Run(XmlObject& /*command*/)
{
    const XmlObject summary(dvmGetPCISummary());
    const std::string location = location_.GetValue();
    std::printf("**** Input File Name Location: %s\n", location.c_str());
    std::fflush(stdout);
    const std::vector<Entry> present = PresentEntries(summary);
    // The loaded file is a temporary that ends with this statement; the entries hold plain numbers
    // and do not refer to it.
    const std::vector<Entry> expected = ExpectedEntries(LoadInputFile(location));
    // A file that lists no option card has nothing to verify, and the test does not pass.
    if (expected.empty())
        return false;
    for (const Entry& card : expected) {
        bool found = false;
        // Present functions are not used up by a match, so one function can satisfy several
        // expected entries.
        for (const Entry& function : present)
            found = found || Matches(card, function);
        if (!found)
            throw PmrError(
                kMissingCard,
                FormatString(kMissingCard, card[0], card[1], card[2], card[3], static_cast<int>(card[kSlot])), "");
    }
    return true;
}
