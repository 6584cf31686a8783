// The hot-plug controller and slot devices: saved configuration, restore, persistence,
// and what the catalog and discovery show of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/exports.h"
#include "hotplug_fixture.h"
#include "pci/hotplugcontroller.h"
#include "pci/hotplugslotdevice.h"
#include "pci/pcisummary.h"

namespace {

using Lines = std::vector<std::string>;
using Names = std::vector<std::string>;

// The card in physical slot 1: a function whose 32 dwords are 0x11000000 + 4 * index.
const char kCardMachine[] = R"(
device shpc
  function 03:00.0
  registers 0xfe8ff000
  slot occupied
  slot empty
end
function 04:00.0
  slot 1
end
)";

std::string CardBytes()
{
    std::string text = "function 04:00.0\n";
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned value = 0x11000000 + 4 * i;
        char line[64];
        std::snprintf(line, sizeof line, "  bytes 0x%x %02x %02x %02x %02x\n", 4 * i, value & 0xFF, (value >> 8) & 0xFF,
                      (value >> 16) & 0xFF, value >> 24);
        text += line;
    }
    return text + "end\n";
}

Lines ConfigWrites(const Lines& lines)
{
    Lines writes;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(writes),
                 [](const std::string& line) { return line.rfind("config-write", 0) == 0; });
    return writes;
}

Lines ExpectedRestore()
{
    Lines writes;
    for (unsigned i = 0; i < 32; ++i) {
        const unsigned value = 0x11000000 + 4 * i;
        char line[96];
        std::snprintf(line, sizeof line, "config-write 0000:04:00.0 0x%x 4 = %02x %02x %02x %02x", 4 * i, value & 0xFF,
                      (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
        writes.push_back(line);
    }
    return writes;
}

std::string Summary(const std::vector<std::pair<int, std::string>>& functions)  // slot, "bus device function"
{
    std::string text = "<pciSummary>";
    for (const auto& [slot, address] : functions) {
        int bus = 0, device = 0, function = 0;
        std::sscanf(address.c_str(), "%d %d %d", &bus, &device, &function);
        text += "<structure name='pciDevice'><property name='bus' value='" + std::to_string(bus) +
                "'/><property name='device' value='" + std::to_string(device) + "'/><property name='function' value='" +
                std::to_string(function) + "'/><property name='slotNumber' value='" + std::to_string(slot) +
                "'/></structure>";
    }
    return text + "</pciSummary>";
}

class HotplugDevices : public HotplugTest {
protected:
    // Discovers the controllers and slots of the machine with the summary given.
    void Discover(const std::string& machine, const std::string& summary)
    {
        UseMachine(machine);
        ProcessPciSummary() = PciSummary::FromText(summary);
        Component().DeleteDevices();
        Component().HotplugPCIDiscovery();
        Component().HotplugPCISlotDiscovery();
        for (Device* device : Component().GetDevices())
            device->ToXml(false);  // as the id command describes them: the tests are attached
        NewJournalLines();
    }
    hotplugslotdevice& Slot(const std::string& name)
    {
        auto* slot = dynamic_cast<hotplugslotdevice*>(Component().FindDevice(name));
        if (slot == nullptr)
            throw std::logic_error("no slot device " + name);
        return *slot;
    }
    std::string Run(const std::string& device, const std::string& test)
    {
        XmlObject command("<runTest device='" + device + "' test='" + test + "' retries='0'/>");
        return XmlObject(Slot(device).RunTest(command)).GetAttribute("currentState");
    }
};

TEST_F(HotplugDevices, RestoreWritesBackWhatItsRunSavedDwordByDword)
{
    Discover(std::string(kCardMachine) + CardBytes(), Summary({{1, "4 0 0"}}));
    hotplugslotdevice& slot = Slot("HOTPLUGPCISLOT0");
    EXPECT_EQ(slot.GetBus(), 4);
    EXPECT_EQ(Run("HOTPLUGPCISLOT0", "RestorePciConfig"), "passed");
    EXPECT_EQ(ConfigWrites(NewJournalLines()), ExpectedRestore());
    EXPECT_EQ(slot.GetSavedConfig()[31], 0x11000000u + 124);

    // An empty slot saves and restores nothing, and still passes.
    EXPECT_EQ(Run("HOTPLUGPCISLOT1", "RestorePciConfig"), "passed");
    EXPECT_TRUE(ConfigWrites(NewJournalLines()).empty());
}

// Without its card's address a slot saves and restores nothing: neither the host bridge's
// configuration (00:00.0) nor that of a function the summary places in no slot (slot
// number 0), which a slot numbered down through 0 would otherwise take for its card.
TEST_F(HotplugDevices, ASlotWhoseCardIsNotInTheSummarySavesAndRestoresNothing)
{
    const std::string downThroughZero =
        "device shpc\n  function 03:00.0\n  registers 0xfe8ff000\n  numbering down\n  slot occupied\n"
        "  slot occupied\nend\n";
    struct Case {
        const char* label;
        std::string machine;
        std::string summary;
        const char* device;
    } cases[] = {
        {"no function in the slot", std::string(kCardMachine) + CardBytes(), Summary({{2, "4 0 0"}}),
         "HOTPLUGPCISLOT0"},
        {"physical slot 0", downThroughZero + CardBytes(), Summary({{1, "4 0 0"}, {0, "255 6 3"}, {0, "0 31 3"}}),
         "HOTPLUGPCISLOT1"},
    };
    for (const Case& c : cases) {
        Discover(c.machine, c.summary);
        hotplugslotdevice& slot = Slot(c.device);
        EXPECT_FALSE(slot.CardLocated()) << c.label;
        EXPECT_EQ(Run(c.device, "RestorePciConfig"), "passed") << c.label;
        const Lines lines = NewJournalLines();
        EXPECT_TRUE(ConfigWrites(lines).empty()) << c.label;
        EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("config-read", 0) == 0;
        })) << c.label;
        EXPECT_EQ(slot.GetSavedConfig(), std::vector<std::uint32_t>(32, 0)) << c.label;
    }

    // A slot device restored from a stream made before physical slot 0 was refused.
    hotplugslotdevice restored;
    restored.SetSlotStatus(0);
    restored.SetBus(0xff);
    restored.SetDevice(6);
    restored.SetFunction(3);
    EXPECT_FALSE(restored.CardLocated());
    restored.SetPhysicalSlot(2);
    EXPECT_TRUE(restored.CardLocated());
}

TEST_F(HotplugDevices, TheLastSummaryFunctionInTheSlotIsTheCard)
{
    Discover(kCardMachine, Summary({{1, "4 0 0"}, {3, "7 0 0"}, {1, "6 0 1"}}));
    const hotplugslotdevice& slot = Slot("HOTPLUGPCISLOT0");
    EXPECT_EQ(slot.GetBus(), 6);
    EXPECT_EQ(slot.GetDeviceNumber(), 0);
    EXPECT_EQ(slot.GetFunction(), 1);
    EXPECT_FALSE(Slot("HOTPLUGPCISLOT1").CardLocated());
}

TEST_F(HotplugDevices, ASlotDeviceTravelsWithItsSavedConfiguration)
{
    Discover(std::string(kCardMachine) + CardBytes(), Summary({{1, "4 0 0"}}));
    hotplugslotdevice& slot = Slot("HOTPLUGPCISLOT0");
    slot.Initialize();
    optstream out;
    out.WritePointer(&slot);
    out.Close();
    iptstream in(out.Bytes(), StreamSource::Memory);
    Persistent* restored = nullptr;
    in.ReadPointer(restored);
    std::unique_ptr<Persistent> owner(restored);
    auto* copy = dynamic_cast<hotplugslotdevice*>(restored);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "HOTPLUGPCISLOT0");
    EXPECT_EQ(copy->GetSlotIndex(), 1u);
    EXPECT_EQ(copy->GetPhysicalSlot(), 1u);
    EXPECT_EQ(copy->GetSlotStatus(), 0x36u);
    EXPECT_EQ(copy->GetSlotRegisterOffset(), 0xfe8ff024u);
    EXPECT_EQ(copy->GetCommandRegisterOffset(), 0xfe8ff014u);
    EXPECT_EQ(copy->GetCommandStatusRegisterOffset(), 0xfe8ff016u);
    EXPECT_EQ(copy->GetBus(), 4);
    EXPECT_EQ(copy->GetSavedConfig(), slot.GetSavedConfig());
    EXPECT_EQ(copy->GetSavedConfig()[5], 0x11000014u);
    EXPECT_EQ(hotplugslotdevice(slot).GetSavedConfig(), slot.GetSavedConfig());
    EXPECT_EQ(hotplugslotdevice("X").GetSavedConfig(), std::vector<std::uint32_t>(32, 0));

    // A stream whose saved configuration would reach beyond configuration space.
    std::string bytes = out.Bytes();
    const std::string count32("\x20\0\0\0\0\0\0\0\x20\0\0\0\0\0\0\0", 16);
    const std::size_t at = bytes.find(count32);
    ASSERT_NE(at, std::string::npos);
    bytes[at] = bytes[at + 8] = static_cast<char>(200);
    iptstream bad(bytes, StreamSource::Memory);
    Persistent* refused = nullptr;
    EXPECT_THROW(bad.ReadPointer(refused), std::runtime_error);
    delete refused;  // the stream hands out what it read before the refusal
}

TEST_F(HotplugDevices, CatalogAndDiscoveryShowTheDevicesElementByElement)
{
    Discover(kCardMachine, Summary({{1, "4 0 0"}}));
    const XmlObject catalog(std::string(ExecuteXMLCommand("<catalog/>")));
    FreeLastExecuteXMLCommandResult();
    const auto devices = catalog.ChildrenNamed("device");
    ASSERT_GE(devices.size(), 3u);
    const XmlObject& controller = *devices[1];
    const XmlObject& slot = *devices[2];
    auto attributes = [](const XmlObject& element) {
        Names list;
        for (auto a = element.AttributesBegin(); a != element.AttributesEnd(); ++a)
            list.push_back(std::string(a->GetName()) + "=" + std::string(a->GetValue()));
        return list;
    };
    auto children = [](const XmlObject& element) {
        Names list;
        for (auto c = element.ChildrenBegin(); c != element.ChildrenEnd(); ++c)
            list.push_back(c->GetName() + ":" + c->GetAttribute("name"));
        return list;
    };
    EXPECT_EQ(attributes(controller),
              (Names{"name=HotplugController", "class=HotplugController", "caption=PCI Hotplug Controllers",
                     "description=PCI Hotplug Controllers", "category=System|PCI", "diagnosable=0"}));
    EXPECT_TRUE(children(controller).empty());
    EXPECT_EQ(attributes(slot), (Names{"name=HOTPLUGPCISLOT", "class=HOTPLUGPCISLOT", "caption=PCI Hotplug Slot",
                                       "description=PCI Hotplug Slot", "category=System|PCI", "diagnosable=0"}));
    EXPECT_EQ(children(slot),
              (Names{"test:PCIHotplugLEDTest", "test:PCIHotplugSlotPowerTest", "test:RestorePciConfig"}));

    XmlObject found(Slot("HOTPLUGPCISLOT1").ToXml(false));
    EXPECT_EQ(attributes(found), (Names{"name=HOTPLUGPCISLOT1", "class=HOTPLUGPCISLOT", "caption=Physical Slot 2",
                                        "description=PCI Hotplug Slot 2", "category=System|PCI", "diagnosable=0"}));
    EXPECT_EQ(children(found),
              (Names{"structure:HOTPLUGPCISLOT", "structure:slotInstallStatus", "test:PCIHotplugLEDTest",
                     "test:PCIHotplugSlotPowerTest", "test:RestorePciConfig"}));
    EXPECT_EQ(found.SelectFirst("structure")->GetAttribute("caption"), "PCI Hotplug Controller 1");
    EXPECT_EQ(found.ChildrenNamed("structure")[1]->GetAttribute("caption"), "Slot Use Status = Empty");
    XmlObject inUse(Slot("HOTPLUGPCISLOT0").ToXml(false));
    EXPECT_EQ(inUse.ChildrenNamed("structure")[1]->GetAttribute("caption"), "Slot Use Status = In Use");

    XmlObject described(Component().FindDevice("HotplugController0")->ToXml(false));
    ASSERT_FALSE(attributes(described).empty());
    EXPECT_EQ(attributes(described)[0], "name=HotplugController0");
    EXPECT_EQ(children(described),
              (Names{"test:HotplugTest", "test:HotplugLEDCountTest", "test:PCIHotplugLEDRandomTest",
                     "test:PushbuttonHotplugTest", "structure:HOTPLUGPCISLOT"}));
    ASSERT_FALSE(described.ChildrenNamed("structure").empty());
    EXPECT_EQ(described.ChildrenNamed("structure").back()->ChildrenNamed("structure").size(), 2u);
}

}  // namespace
