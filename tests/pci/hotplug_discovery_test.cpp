// Controller discovery and the hot-plug data file, on simulated controllers.
#include <gtest/gtest.h>

#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "hotplug_fixture.h"
#include "pci/hotplugcontroller.h"
#include "pci/hotplugdatafile.h"
#include "pci/hotplugdiscovery.h"
#include "pci/hotplugslotdevice.h"
#include "pci/pcitestcomponent.h"

namespace {

using Names = std::vector<std::string>;

// Names come back in the order the component holds its devices. The tests compare the whole
// vector, so a missing, extra or reordered device fails them alike.
Names DeviceNames(const TestComponent& component)
{
    Names names;
    for (const Device* device : component.GetDevices())
        names.push_back(device->GetName());
    return names;
}

// name=value of every property of the data file's entry.
Names EntryProperties(const XmlObject& root, const std::string& entry)
{
    Names properties;
    // An absent entry gives the single text "missing", while an entry that exists without
    // properties gives an empty list, so a test can tell the two apart.
    const XmlObject* found = FindHotplugEntry(root, entry);
    if (found == nullptr)
        return {"missing"};
    for (auto child = found->ChildrenBegin(); child != found->ChildrenEnd(); ++child)
        properties.push_back(child->GetAttribute("name") + "=" + child->GetAttribute("value"));
    return properties;
}

// Keeps document order and takes every child of the root, so a comparison also pins where the
// closing count entries stand and shows any entry that should not be there.
Names EntryNames(const XmlObject& root)
{
    Names names;
    for (auto child = root.ChildrenBegin(); child != root.ChildrenEnd(); ++child)
        names.push_back(child->GetAttribute("name"));
    return names;
}

class HotplugDiscovery : public HotplugTest {
protected:
    // Puts the machine in place before the scan runs and then reads back the file the scan wrote.
    // Devices left by an earlier call are not removed here; a test that calls this in a loop and
    // checks devices has to delete them itself.
    XmlObject Discover(const std::string& machine)
    {
        UseMachine(machine);
        Component().HotplugPCIDiscovery();
        // The relative name works because SetUp made the scratch directory the current one. A
        // failed load is only an EXPECT, so the caller gets an empty root and its own comparisons
        // fail too.
        XmlObject root;
        EXPECT_TRUE(root.Load("pcihotplug.xml"));
        return root;
    }
};

// Pins the whole text of the file: order of entries, captions, indentation and the final newline.
// Any change to the format has to be made here as well.
TEST_F(HotplugDiscovery, TheFileOfOneControllerNumberingDownThroughZero)
{
    // Numbering down from 1 gives the physical numbers 1, 0 and 255: the number wraps as an 8-bit
    // value instead of going negative. Logical numbers still count up from 0.
    Discover(ControllerMachine("  first-slot 1\n  numbering down\n  slot occupied\n  slot empty\n  slot empty\n"));
    EXPECT_EQ(DeviceNames(Component()), (Names{"HotplugController0"}));
    // Slot registers lie at the base plus 0x24 plus 4 times the logical number, so logical slot 2
    // has fe8ff000 + 24 + 8 = fe8ff02c. The command and status registers, at base plus 0x14 and
    // 0x16, belong to the controller and repeat in each slot. The slot status is hexadecimal
    // padded with blanks to eight characters.
    EXPECT_EQ(ReadDataFile(),
              R"(<structure name="pciHotplugControllers" caption="PCI Hotplug Controllers" techDetail="1">
  <structure name="pciHotplugController1" caption="PCI Hotplug Controller 1">
    <property name="type" caption="Type" value="PXH"/>
    <property name="number" caption="Number" value="1"/>
    <property name="shpcBar" caption="Base Address" value="fe8ff000"/>
    <property name="slotsImplemented" caption="Number of slots implemented" value="3"/>
    <property name="physicalSlotNumber" caption="First physical slot number" value="1"/>
    <property name="slotNumbering" caption="Direction of slot numbering" value="1"/>
  </structure>
  <structure name="pciHotplugSlot1" caption="PCI Hotplug Slot 1">
    <property name="logicalNumber" caption="Logical Slot Number" value="0"/>
    <property name="physicalNumber" caption="Physical Slot Number" value="1"/>
    <property name="controllerNumber" caption="Controller Number" value="1"/>
    <property name="slotRegisterOffset" caption="Slot Register Offset" value="fe8ff024"/>
    <property name="slotInUse" caption="Slot In Use Status" value="      36"/>
    <property name="commandRegisterOffset" caption="Command Register Offset" value="fe8ff014"/>
    <property name="commandStatusRegisterOffset" caption="Command Status Register Offset" value="fe8ff016"/>
  </structure>
  <structure name="pciHotplugSlot2" caption="PCI Hotplug Slot 2">
    <property name="logicalNumber" caption="Logical Slot Number" value="1"/>
    <property name="physicalNumber" caption="Physical Slot Number" value="0"/>
    <property name="controllerNumber" caption="Controller Number" value="1"/>
    <property name="slotRegisterOffset" caption="Slot Register Offset" value="fe8ff028"/>
    <property name="slotInUse" caption="Slot In Use Status" value="     c3f"/>
    <property name="commandRegisterOffset" caption="Command Register Offset" value="fe8ff014"/>
    <property name="commandStatusRegisterOffset" caption="Command Status Register Offset" value="fe8ff016"/>
  </structure>
  <structure name="pciHotplugSlot3" caption="PCI Hotplug Slot 3">
    <property name="logicalNumber" caption="Logical Slot Number" value="2"/>
    <property name="physicalNumber" caption="Physical Slot Number" value="255"/>
    <property name="controllerNumber" caption="Controller Number" value="1"/>
    <property name="slotRegisterOffset" caption="Slot Register Offset" value="fe8ff02c"/>
    <property name="slotInUse" caption="Slot In Use Status" value="     c3f"/>
    <property name="commandRegisterOffset" caption="Command Register Offset" value="fe8ff014"/>
    <property name="commandStatusRegisterOffset" caption="Command Status Register Offset" value="fe8ff016"/>
  </structure>
  <structure name="numberOfControllers" caption="Number of PCI Hotplug Controllers">
    <property name="number" caption="Number" value="1"/>
  </structure>
  <structure name="numberOfSlots" caption="Number of PCI Hotplug Slots">
    <property name="number" caption="Number" value="3"/>
  </structure>
</structure>
)");
}

TEST_F(HotplugDiscovery, WhichControllersCountAndWhatTheFileListsOfThem)
{
    // A complete second controller with its own base and first slot number, so the expected values
    // show which of the two was taken as number 1.
    const std::string second =
        "device shpc\n  function 05:00.0\n  registers 0xfe9ff000\n  variant pxh2\n"
        "  first-slot 9\n  slot occupied\nend\n";
    // The entries are the expected names in file order, and controller1 the expected properties of
    // the first controller's entry. Without slots the file drops the numberOfSlots entry, and the
    // controller entry ends after shpcBar. A skipped controller uses up no number.
    struct Case {
        const char* label;
        std::string machine;
        Names entries;
        Names controller1;
        bool device;
    } cases[] = {
        {"no controller",
         "function 00:00.0\n  bytes 0x00 86 80 37 12\nend\n",
         {"numberOfControllers"},
         {"missing"},
         false},
        {"32-bit BAR skipped, the next is number 1",
         ControllerMachine("  bar 32\n  slot occupied\n") + second,
         {"pciHotplugController1", "pciHotplugSlot1", "numberOfControllers", "numberOfSlots"},
         {"type=PXH", "number=1", "shpcBar=fe9ff000", "slotsImplemented=1", "physicalSlotNumber=9", "slotNumbering=0"},
         true},
        {"registers above 4 GB refused",
         "device shpc\n  function 03:00.0\n  registers 0x1fe8ff000\n  slot occupied\nend\n",
         {"numberOfControllers"},
         {"missing"},
         false},
        {"no slots",
         ControllerMachine(""),
         {"pciHotplugController1", "numberOfControllers"},
         {"type=PXH", "number=1", "shpcBar=fe8ff000"},
         true},
    };
    for (const Case& c : cases) {
        // The component lives on through the whole loop, so the devices of the previous case have
        // to go before this case's devices are compared.
        Component().DeleteDevices();
        const XmlObject root = Discover(c.machine);
        EXPECT_EQ(EntryNames(root), c.entries) << c.label;
        EXPECT_EQ(EntryProperties(root, "pciHotplugController1"), c.controller1) << c.label;
        EXPECT_EQ(DeviceNames(Component()), c.device ? Names{"HotplugController0"} : Names{}) << c.label;
    }
    // With no controller found the count entry is still written, with the value 0, so a reader can
    // tell a finished scan from a file that lacks the entry.
    EXPECT_EQ(EntryProperties(Discover("function 00:00.0\nend\n"), "numberOfControllers"), (Names{"number=0"}));
}

TEST_F(HotplugDiscovery, TwoControllersOfTwoSlotsMakeOneControllerDeviceAndFourSlotDevices)
{
    UseMachineFile("hotplug-two.machine");
    Component().HotplugPCIDiscovery();
    XmlObject file;
    ASSERT_TRUE(file.Load("pcihotplug.xml"));
    // Entry numbers run on across controllers while logical numbers start again at 0: entry 3 is
    // logical slot 0 of controller 2. The physical numbers 3, 4 and 6, 5 show one controller
    // counting up and the other down.
    Names logical, controllers, physical;
    for (int s = 1; s <= 4; ++s) {
        const XmlObject* entry = FindHotplugEntry(file, HotplugSlotEntryName(s));
        // The entry is dereferenced just below, so a missing one has to end the test here.
        ASSERT_NE(entry, nullptr) << s;
        logical.push_back(HotplugEntryText(*entry, "logicalNumber"));
        controllers.push_back(HotplugEntryText(*entry, "controllerNumber"));
        physical.push_back(HotplugEntryText(*entry, "physicalNumber"));
    }
    EXPECT_EQ(logical, (Names{"0", "1", "0", "1"}));
    EXPECT_EQ(controllers, (Names{"1", "1", "2", "2"}));
    EXPECT_EQ(physical, (Names{"3", "4", "6", "5"}));
    // Guards the index on the next line. A missing entry would pass this check as "missing" and
    // then fail the comparison.
    ASSERT_FALSE(EntryProperties(file, "pciHotplugController2").empty());
    EXPECT_EQ(EntryProperties(file, "pciHotplugController2")[0], "type=PXH");  // a PXH2 too
    EXPECT_EQ(EntryProperties(file, "numberOfSlots"), (Names{"number=4"}));

    // Slot devices come from this second step; the first one made only the controller device.
    Component().HotplugPCISlotDiscovery();
    // Both controllers share one device. Device names count from 0 and entries from 1, so
    // HOTPLUGPCISLOT3 stands for pciHotplugSlot4. The slot devices are listed ahead of the
    // controller device although that was made first.
    EXPECT_EQ(DeviceNames(Component()), (Names{"HOTPLUGPCISLOT0", "HOTPLUGPCISLOT1", "HOTPLUGPCISLOT2",
                                               "HOTPLUGPCISLOT3", "HotplugController0"}));
    // The cast gives null both for an unknown name and for a device of another type, and the
    // assertion below catches either.
    auto* slot4 = dynamic_cast<hotplugslotdevice*>(Component().FindDevice("HOTPLUGPCISLOT3"));
    ASSERT_NE(slot4, nullptr);
    // The index is the entry number, not the logical number. The register address follows from the
    // second controller's base: fe9ff000 + 24 + 4 * 1 = fe9ff028.
    EXPECT_EQ(slot4->GetSlotIndex(), 4u);
    EXPECT_EQ(slot4->GetPhysicalSlot(), 5u);
    EXPECT_EQ(slot4->GetSlotRegisterOffset(), 0xfe9ff028u);
    EXPECT_EQ(slot4->GetCommandRegisterOffset(), 0xfe9ff014u);
    EXPECT_EQ(slot4->GetCommandStatusRegisterOffset(), 0xfe9ff016u);
    EXPECT_EQ(slot4->GetSlotStatus(), 0xc3fu);
}

TEST_F(HotplugDiscovery, TheSlotSummaryListsTheSlotsOfTheFile)
{
    // Three outcomes are kept apart: no file appends nothing, a file without numberOfSlots appends
    // an empty summary, and otherwise entries 1 to the count are looked up. A gap at slot 2 does
    // not stop slot 3 from being listed, and absent properties leave blanks in the caption.
    struct Case {
        const char* label;
        const char* file;  // null: no file
        Names captions;    // "none" when nothing is appended
    } cases[] = {
        {"no file", nullptr, {"none"}},
        {"no slots",
         "<structure><structure name='numberOfControllers'><property name='number' value='1'/>"
         "</structure></structure>",
         {}},
        {"slot 2 missing, properties missing",
         "<structure><structure name='pciHotplugSlot1'><property name='physicalNumber' value='7'/>"
         "<property name='controllerNumber' value='2'/></structure>"
         "<structure name='pciHotplugSlot3'/>"
         "<structure name='numberOfSlots'><property name='number' value='3'/></structure></structure>",
         {"Controller 2 - Physical Slot 7", "Controller  - Physical Slot "}},
    };
    for (const Case& c : cases) {
        // Clears the file of the previous case, which the case without a file depends on. Removing
        // a file that does not exist is no error.
        std::filesystem::remove(dir / "pcihotplug.xml");
        if (c.file != nullptr)
            WriteDataFile(c.file);
        XmlObject element("<device/>");
        AppendHotplugSlotSummary(element);
        Names captions;
        const XmlObject* summary = element.SelectFirst("structure");
        if (summary == nullptr)
            captions.push_back("none");
        else
            for (auto child = summary->ChildrenBegin(); child != summary->ChildrenEnd(); ++child)
                captions.push_back(child->GetAttribute("caption"));
        EXPECT_EQ(captions, c.captions) << c.label;
        // The summary's own caption is checked even when it lists no slots.
        if (summary != nullptr) {
            EXPECT_EQ(summary->GetAttribute("caption"), "PCI Hotplug Slots") << c.label;
        }
    }
}

TEST_F(HotplugDiscovery, OutsideFactoryModeNothingIsScannedOrWritten)
{
    // SetUp writes this file with the factory element; taking it away is what puts the test
    // outside factory mode. It happens before the component is first asked for.
    std::filesystem::remove(dir / "diagconfig.xml");
    // Serves as a marker: any write by the discovery would replace this text.
    WriteDataFile("<kept/>");
    UseMachineFile("hotplug.machine");
    Component().HotplugPCIDiscovery();
    Component().HotplugPCISlotDiscovery();
    EXPECT_TRUE(Component().GetDevices().empty());
    EXPECT_EQ(ReadDataFile(), "<kept/>");
    // UseMachineFile started a new journal, so an empty one covers exactly the two discovery calls
    // above.
    EXPECT_TRUE(NewJournalLines().empty());
}

}  // namespace

// An identification describes every slot; each slot device read the whole data file
// again and each occupied slot walked the whole summary, so the cost grew with the
// square of the slots.
TEST_F(HotplugDiscovery, AnIdentificationLoadsTheDataFileAsOftenForManySlotsAsForOne)
{
    // Controller c gets its own 0x1000 block of registers and the physical slots 1 + 3c to 3 + 3c,
    // so nothing overlaps: c = 1 has base 0xc0001000 and slots 4 to 6. Thirty controllers end at
    // device number 0x1d, still within the 0x1f that PCI allows.
    auto loadsOfOneId = [this](int controllers) {
        std::string machine;
        for (int c = 0; c < controllers; ++c)
            machine += FormatString(
                "device shpc\n  function 10:%02x.0\n  registers 0x%08x\n  first-slot %d\n  numbering up\n"
                "  slot occupied\n  slot occupied\n  slot empty\nend\nfunction 20:%02x.0\n  slot %d\nend\n",
                c, 0xc0000000u + 0x1000u * static_cast<unsigned>(c), 1 + 3 * c, c, 1 + 3 * c);
        UseMachine(machine);
        // The load counter runs on across calls, so only the difference over one identification
        // counts.
        const std::uint64_t before = HotplugDataFileLoads();
        Component().ID();
        return std::pair{HotplugDataFileLoads() - before, DeviceNames(Component()).size()};
    };
    const auto [loadsOne, devicesOne] = loadsOfOneId(1);
    const auto [loadsMany, devicesMany] = loadsOfOneId(30);
    // 29 more controllers of three slots make 87 more devices; whatever both runs have in common
    // cancels out. Without this check, equal load counts could also come from slots that were left
    // out.
    EXPECT_EQ(devicesMany - devicesOne, 29u * 3u);  // every slot is described
    EXPECT_EQ(loadsMany, loadsOne);
}
