// Riser cards from the GPIO lines and expander slots from their status bytes, in process
// on simulated machines that carry an SMBIOS table with this system's id (A2B3).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"
#include "common/system/sysconf.h"
#include "common/testframework/parameter.h"
#include "hotplug_fixture.h"
#include "pci/pciexpanderslot.h"
#include "pci/pciexpandertest.h"
#include "pci/pcirisercard.h"
#include "support/childprocess.h"

namespace {

using Names = std::vector<std::string>;

// The SMBIOS table whose server id record makes the machine id A2B3.
const char* kSmbiosA2B3 =
    "memory 0xf0000 0x10000\n"
    "memory-bytes 0xf0000 5f 53 4d 5f 00 1f 02 04 00 00 00 00 00 00 00 00 5f 44 4d 49 5f 00 1a 00 20 00 0f 00 02 00 "
    "00\n"
    "memory-bytes 0xf0020 c3 05 00 00 01 24 30 53 59 53 30 30 30 30 41 32 42 33 00 00 7f 04 01 00 00 00\n";

// A GPIO function 00:1f.0 whose register 18 (0x48) holds the I/O base 0x500, the level
// register at 0x538 and the given status ports.
std::string GpioMachine(std::uint32_t levels, const std::string& more = "")
{
    std::ostringstream text;
    // The register's bytes are little-endian, so 01 05 00 00 reads 0x00000501. Bit 0 marks an I/O
    // address and is not part of it, which leaves the base 0x500; the level register lies 0x38
    // above it.
    text << kSmbiosA2B3 << "function 00:1f.0\n  bytes 0x00 86 80 18 3a 01 00 00 00\n  bytes 0x48 01 05 00 00\nend\n"
         << "port 0x538 4 0x" << std::hex << levels << "\n"
         << more;
    return text.str();
}

// The numbers are decimal: device 31 is the 1f of function 00:1f.0, and register 18 of four bytes
// each starts at byte 72, which is 0x48.
const char* kGpio = R"(<APPARATUS name="GPIO" bus="0" device="31" function="0" gpiooffset="18"/>)";

// Wraps the apparatus elements in a system entry, lets DiscoverRiserCards hand over each card it
// finds, and notes the card as "part number/description" from its own DoID output. The list keeps
// the order in which the cards are handed over.
Names DiscoveredParts(const std::string& apparatus)
{
    const XmlObject entry("<SYSTEM key='A2B3'>" + apparatus + "</SYSTEM>");
    Names parts;
    // The callback owns the card it is given, so each card is gone when its call ends and only the
    // text remains.
    DiscoverRiserCards(entry, [&](std::unique_ptr<PciRiserCard> card) {
        XmlObject element;
        card->DoID(element, false);
        parts.push_back(element.GetProperty("partNumber") + "/" + element.GetProperty("deviceDescription"));
    });
    return parts;
}

class RiserCards : public HotplugTest {};

// The levels map to bits of the port value: riser0_id0 is bit 14, riser0_id1 bit 15, sys_id0 bit
// 13, sys_id1 bit 12 and riser1_id0 bit 5. So 0x5000 has bits 14 and 12 set and fits an entry that
// asks for 1, 0, 0, 1.
TEST_F(RiserCards, InputLevelsSelectTheFirstMatchingEntryOfEachPosition)
{
    struct Case {
        const char* label;
        std::uint32_t levels;
        std::string apparatus;
        Names parts;
    };
    const std::string a =
        R"(<APPARATUS type="risercard0" riser0_id0="1" riser0_id1="0" sys_id0="0" sys_id1="1" desc="A" partnumber="PA"/>)";
    // Asks for the same levels as the entry above, so a result that held both cards would show
    // that the search went on after its first match.
    const std::string a2 =
        R"(<APPARATUS type="RiserCard0" riser0_id0="1" riser0_id1="0" sys_id0="0" sys_id1="1" desc="A2" partnumber="PA2"/>)";
    // One case lists this entry before the risercard0 one and still expects PA/A first: the cards
    // come by position, not by their order in the configuration.
    const std::string b = R"(<APPARATUS type="risercard1" riser1_id0="1" desc="B" partnumber="PB"/>)";
    // In the carry-over case 0xD000 sets bits 15, 14 and 12. The first entry fails on riser0_id1,
    // but its other levels 1, 0, 1 stay in force for the second, which gives only riser0_id1="1"
    // and then matches. The numbers 257 (0x101), -255 (0xFFFFFF01) and 4294967296 (2 to the 32nd)
    // would match if they were cut to a byte or to 32 bits.
    const Case cases[] = {
        {"bits 14,15,13,12 = 1,0,0,1: the first match only", 0x5000, std::string(kGpio) + a + a2, {"PA/A"}},
        {"no level matches", 0x8000, std::string(kGpio) + a + a2, {}},
        {"levels carry over: only riser0_id1 given",
         0xD000,
         std::string(kGpio) + a + R"(<APPARATUS type="risercard0" riser0_id1="1" desc="C" partnumber="PC"/>)",
         {"PC/C"}},
        {"only sys_id1 given, the rest 0",
         0x1000,
         std::string(kGpio) + R"(<APPARATUS type="risercard0" sys_id1="1" desc="D" partnumber="PD"/>)",
         {"PD/D"}},
        {"bit 5 and a risercard1 entry: a second card", 0x5020, std::string(kGpio) + b + a, {"PA/A", "PB/B"}},
        {"bit 5 clear", 0x5000, std::string(kGpio) + b, {}},
        {"a level other than 0 or 1 never matches",
         0x20,
         std::string(kGpio) + R"(<APPARATUS type="risercard1" riser1_id0="2" desc="E" partnumber="PE"/>)",
         {}},
        {"a level whose low byte is 1 is not 1",
         0x5020,
         std::string(kGpio) +
             R"(<APPARATUS type="risercard0" riser0_id0="257" riser0_id1="0" sys_id0="0" sys_id1="1" desc="F" partnumber="PF"/>)"
             R"(<APPARATUS type="risercard1" riser1_id0="-255" desc="G" partnumber="PG"/>)",
         {}},
        {"nor is a level beyond 32 bits whose low bits are 0",
         0x0,
         std::string(kGpio) + R"(<APPARATUS type="risercard1" riser1_id0="4294967296" desc="H" partnumber="PH"/>)",
         {}},
        {"bus 255", 0x5000, R"(<APPARATUS name="GPIO" bus="255" device="31" function="0" gpiooffset="18"/>)" + a, {}},
        {"no gpiooffset", 0x5000, R"(<APPARATUS name="GPIO" bus="0" device="31" function="0"/>)" + a, {}},
        {"a bus that is no number",
         0x5000,
         R"(<APPARATUS name="gpio" bus="zz" device="31" function="0" gpiooffset="18"/>)" + a,
         {}},
        {"no GPIO apparatus", 0x5000, a, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        UseMachine(GpioMachine(c.levels));
        // Drops the lines written so far, so that those fetched after the discovery belong to it
        // alone.
        NewJournalLines();
        EXPECT_EQ(DiscoveredParts(c.apparatus), c.parts);
        const Names journal = NewJournalLines();
        const bool read = std::any_of(journal.begin(), journal.end(),
                                      [](const std::string& line) { return line.rfind("port-read 0x538", 0) == 0; });
        // The port is read exactly when the apparatus gives both bus 0 and the register offset,
        // even if no entry matches afterwards. With an unusable GPIO description the discovery has
        // to stop before it touches the port.
        EXPECT_EQ(read, c.apparatus.find("gpiooffset=\"18\"") != std::string::npos &&
                            c.apparatus.find("bus=\"0\"") != std::string::npos);
    }
}

// The expander slot's decision, in process: the apparatus is named as the device
// (PCIEXSLOT, no number outside a component), its status bytes on ports 0x600 and 0x601.
class ExpanderSlots : public HotplugTest {
protected:
    // Sets up the machine first and then the configuration a slot reads in Initialize, so it has
    // to run before the slot is initialised. The attributes are added to an entry that already
    // names the slot, its pair and both status ports.
    void Configure(const std::string& attributes, std::uint8_t slotByte, std::uint8_t pairByte)
    {
        UseMachine(GpioMachine(
            0, "port 0x600 1 " + std::to_string(slotByte) + "\nport 0x601 1 " + std::to_string(pairByte) + "\n"));
        // The port numbers in the attributes are hexadecimal without a prefix. The key is in lower
        // case on purpose: it still has to match the machine id A2B3.
        std::ofstream(dir / "sysconf.xml")
            << "<sysconf><SYSTEM key='a2b3'><APPARATUS name='PCIEXSLOT' type='X8EXPANDER' "
               "slotNumber='3' slotPairNumber='4' errorByte='600' installedByte='601' "
            << attributes << "/></SYSTEM></sysconf>";
        // Starts the journal afresh, so a test sees only the lines of its own slots.
        std::filesystem::remove(dir / "trumel.txt");
    }
    // Does by hand what a run of the test needs: the parameters are defined, then filled from the
    // command's attributes of the same names, and only then is the test run. Returns "passed",
    // "false" for a run that returns false without throwing, or the caption of the error thrown.
    static std::string Verdict(pciexpanderslotdevice& slot, const char* mode)
    {
        PciExpanderCardSlotTest test(&slot);
        test.DefineParameters();
        XmlObject command(std::string("<runTest verifymode='") + mode + "'/>");
        try {
            for (Parameter* parameter : test.GetParameters())
                parameter->SetValue(command.GetAttribute(parameter->GetName()));
            return test.Run(command) ? "passed" : "false";
        } catch (const PmrError& e) {
            return e.caption;
        }
    }
    Names Trumel() const
    {
        std::ifstream in(dir / "trumel.txt");
        Names lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// The infer rows take installed from the pair byte, and report an error unless the slot byte has
// all bits of errorMask: 1 & 3 is 1, not 3, so slot byte 1 is an error and 3 is not. In the direct
// rows with these masks the slot byte decides installed and the pair byte the error.
TEST_F(ExpanderSlots, DecisionsAndVerdictsFollowTheMethodMasksAndInversion)
{
    struct Case {
        const char* attributes;
        std::uint8_t slotByte, pairByte;
        bool installed, error;
        const char* verifyInstalled;
        const char* verifyNotInstalled;
    };
    // The order of the checks shows where both flags matter. Verifying installed looks at the
    // error first, so a missing card with an error is in the wrong slot, not missing. Verifying
    // not installed looks at installed first, and reports the wrong slot only for an error without
    // a card.
    const char* kWrong = "PCI Express Expander Card is installed in the wrong slot";
    const char* kMissing = "PCI Express Expander Card is not installed";
    const char* kInError = "PCI Express Expander Card is installed in error";
    const Case cases[] = {
        {"method='infer' errorMask='3' installedMask='1'", 3, 1, true, false, "passed", kInError},
        {"method='INFER' errorMask='3' installedMask='1'", 1, 0, false, true, kWrong, kWrong},
        {"method='infer' errorMask='3' installedMask='1'", 3, 0, false, false, kMissing, "passed"},
        {"method='infer' errorMask='3' installedMask='1'", 0, 1, true, true, kWrong, kInError},
        {"errorMask='3' installedMask='1'", 3, 0, true, false, "passed", kInError},  // direct
        {"errorMask='3' installedMask='1'", 3, 1, true, true, kWrong, kInError},
        {"errorMask='0' installedMask='100'", 0, 0xff, true, false, "passed", kInError},  // mask 0 always, >0xFF never
        {"errorMask='1' installedMask='1' errorInverted='TRUE' installedInverted='yes'", 1, 0, false, false, kMissing,
         "passed"},
        {"errorMask='1' installedMask='1' errorInverted='1'", 0, 0, true, false, "passed", kInError},
        {"errorMask='1' installedMask='1' status='scan'", 1, 1, false, false, kMissing, "passed"},  // no status source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Configure(c.attributes, c.slotByte, c.pairByte);
        // A new slot for each row, so no decision is carried over from the row before. Initialize
        // takes the decision that the two getters report.
        pciexpanderslotdevice slot("PCIEXSLOT");
        slot.Initialize();
        EXPECT_EQ(slot.IsInstalled(), c.installed);
        EXPECT_EQ(slot.IsInError(), c.error);
        EXPECT_EQ(Verdict(slot, "verifyinstalled"), c.verifyInstalled);
        EXPECT_EQ(Verdict(slot, "verifynotinstalled"), c.verifyNotInstalled);
    }
}

TEST_F(ExpanderSlots, ABadNumberKeepsTheEarlierSettingsAndDecidesNotInstalled)
{
    // With both bytes at 0xFF the bits of any mask up to 0xFF would be found set, so the result
    // below can only come from the number that cannot be read.
    Configure("errorMask='zz' installedMask='1'", 0xff, 0xff);
    pciexpanderslotdevice slot("PCIEXSLOT");
    slot.Initialize();
    EXPECT_FALSE(slot.IsInstalled());
    EXPECT_FALSE(slot.IsInError());
    // The settings before the bad one were read and written; nothing after it.
    EXPECT_EQ(Trumel(), (Names{"slot = 3 method = direct infer = 0"}));
    // The description still carries the property for a slot whose settings could not be read, with
    // the value 0.
    XmlObject element;
    slot.DoID(element, true);
    EXPECT_EQ(element.GetProperty("ExpanderCardInstalled"), "0");
}

TEST_F(ExpanderSlots, WithoutItsApparatusASlotIsNotInstalledAndTheFileGrowsPerInitialisation)
{
    // In the direct method slot byte 1 meets errorMask 1, so the slot is installed, and pair byte
    // 0 gives no error.
    Configure("errorMask='1' installedMask='1'", 1, 0);
    pciexpanderslotdevice other("PCIEXSLOT7");
    other.Initialize();  // "PCIEXSLOT" is the name outside a component: found
    EXPECT_TRUE(other.IsInstalled());
    // Replaces the configuration between two slots. The next slot has to see the new content, so
    // the settings are read again at each initialisation. The key still fits the machine; only the
    // slot's name is gone.
    std::ofstream(dir / "sysconf.xml") << "<sysconf><SYSTEM key='A2B3'><APPARATUS name='another' type='X8EXPANDER'/>"
                                          "</SYSTEM></sysconf>";
    pciexpanderslotdevice slot("PCIEXSLOT");
    slot.Initialize();
    // The second call shows that the journal is appended to: it adds a line equal to the first
    // one.
    slot.Initialize();
    EXPECT_FALSE(slot.IsInstalled());
    // The entry is found by its expander type, whatever its name is.
    EXPECT_EQ(ExpanderApparatusNames(GetUnprobedDeviceXmlString()), (Names{"another"}));
    // Without an apparatus the empty errorByte is no number: reading stops after the first line.
    EXPECT_EQ(Trumel(), (Names{"slot = 3 method = direct infer = 0", "slot status byte = 600 pair status byte = 601",
                               "slot =  method = direct infer = 0", "slot =  method = direct infer = 0"}));
}

// In a shared (sticky, world-writable) directory, trumel.txt planted by another user as a
// link takes none of the lines, and the file it names is left alone.
TEST_F(ExpanderSlots, AnotherUsersLinkAsTheJournalInASharedDirectoryIsNotFollowed)
{
    // Only root may give the link to another owner, so the test is skipped for other users.
    if (geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    Configure("errorMask='1' installedMask='1'", 1, 0);
    const std::filesystem::path victim = dir / "victim.txt";
    std::ofstream(victim) << "keep\n";
    // Configure has removed trumel.txt, so the name is free; create_symlink would throw if it were
    // taken.
    std::filesystem::create_symlink(victim, dir / "trumel.txt");
    // lchown changes the owner of the link itself, where chown would follow it and change the
    // victim file.
    ASSERT_EQ(lchown((dir / "trumel.txt").c_str(), kNobody, kNobody), 0);
    // The leading 1 is the sticky bit and 777 lets everyone write, the mode usual for a shared
    // temporary directory.
    ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
    pciexpanderslotdevice slot("PCIEXSLOT");
    slot.Initialize();
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "keep\n");
    // symlink_status looks at the link and not at its target, so this proves that the link was
    // neither removed nor replaced by a file.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(dir / "trumel.txt")));
}

TEST_F(ExpanderSlots, ACopiedSlotKeepsItsDecision)
{
    Configure("method='infer' errorMask='3' installedMask='1'", 3, 1);
    pciexpanderslotdevice slot("PCIEXSLOT");
    slot.Initialize();
    // Clone hands over a raw pointer that the caller owns. The copy is never initialised, so what
    // it reports can only have come from the original.
    std::unique_ptr<Persistent> copy(slot.Clone());
    // A cast to a reference throws when the type is wrong, so the test fails here instead of using
    // a null pointer.
    auto& restored = dynamic_cast<pciexpanderslotdevice&>(*copy);
    EXPECT_TRUE(restored.IsInstalled());
    EXPECT_EQ(restored.GetSlotPairNumber(), "4");
}

}  // namespace
