// The component end to end: pcidiag drives libpcitest.so (which loads libkestu_dl.so)
// against simulated machines, in online and factory mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "common/foundation/xmlobject.h"
#include "processrunner.h"

namespace fs = std::filesystem;

namespace {

// What the started process can tell about its mode: Factory is a diagconfig.xml in the working
// directory, DiagsCd is a value of 1 in JEXADIAGS_CD, and Online is neither of the two.
enum class Mode { Online, Factory, DiagsCd };

// Runs pcidiag as a separate process in a directory of the test's own. Files planted in dir_ are
// what the process finds under a relative name, and since each run is a new process, whatever one
// run hands to the next goes through a file there, such as the one given to --persist.
class PcidiagE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name together keep the directories of tests running at the
        // same time apart, so one test's TearDown cannot delete another's files.
        dir_ = fs::temp_directory_path() / ("pcidiag-e2e-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        Fresh();
    }
    // An empty working directory in online mode.
    void Fresh()
    {
        // Removing a directory that does not exist is no error, so the first call from SetUp works
        // as well as the later ones. Tests that loop over cases call this per case to drop the
        // files of the case before, diagconfig.xml included.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        mode_ = Mode::Online;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Call this after Fresh, which puts the mode back to Online. The factory file is written here
    // but not taken away again, so moving from Factory to another mode without Fresh in between
    // would leave the process in factory mode whatever mode_ says.
    void SetMode(Mode mode)
    {
        mode_ = mode;
        if (mode == Mode::Factory)
            std::ofstream(dir_ / "diagconfig.xml") << "<diagconfig><factory/></diagconfig>\n";
    }

    // A machine that starts with a slash is passed as it stands, which lets a test name a file in
    // dir_; other names go through MachinePath. The name must not be empty, because its first
    // character is read. The option is put in front of the caller's arguments, since what follows
    // a run command is read as device, test and parameters.
    ProcessResult Run(const std::string& machine, std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--machine", machine.front() == '/' ? machine : MachinePath(machine)});
        return RunProcess(
            PcidiagPath(), arguments, dir_.string(),
            {{"JEXADIAGS_CD", mode_ == Mode::DiagsCd ? "1" : ""}, {"CORVANE", ""}, {"JEXADIAGS_MACHINE", ""}});
    }

    // The reply element of a --xml run.
    static XmlObject Reply(const ProcessResult& result, const std::string& root)
    {
        // Output printed ahead of the reply is skipped by searching for the opening tag, and
        // everything from there to the end goes to the parser. A missing reply is recorded as a
        // failure with both output streams, and the caller goes on with a default element instead
        // of stopping.
        const std::size_t start = result.out.find("<" + root);
        EXPECT_NE(start, std::string::npos) << result.out << result.err;
        return start == std::string::npos ? XmlObject() : XmlObject(result.out.substr(start));
    }

    // The names keep the order in which ChildrenNamed gives the elements, and duplicates stay in.
    // Comparing the result with an expected list therefore checks order and count as well as
    // membership.
    static std::vector<std::string> ChildNames(const XmlObject& parent, const std::string& child)
    {
        std::vector<std::string> names;
        for (const XmlObject* element : parent.ChildrenNamed(child))
            names.push_back(element->GetAttribute("name"));
        return names;
    }

    fs::path dir_;
    Mode mode_ = Mode::Online;
};

using Names = std::vector<std::string>;

// ReadTest is offered in factory mode and in DiagsCd mode but not online. The full set of classes,
// however, takes factory mode: DiagsCd still lists the bus class alone.
TEST_F(PcidiagE2E, CatalogOffersTheBusClassWithTheTestsOfTheMode)
{
    struct Case {
        Mode mode;
        Names tests;
    } cases[] = {
        {Mode::Online, {"CommandRegTest", "StatusRegTest", "BISTTest"}},
        {Mode::Factory, {"ReadTest", "CommandRegTest", "StatusRegTest", "BISTTest"}},
        {Mode::DiagsCd, {"ReadTest", "CommandRegTest", "StatusRegTest", "BISTTest"}},
    };
    for (const Case& c : cases) {
        // Fresh has to come before SetMode: it deletes the factory file of the previous case and
        // resets the mode, so the other way round would undo the setting.
        Fresh();
        SetMode(c.mode);
        const ProcessResult result = Run("healthy.machine", {"--xml", "catalog"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const XmlObject catalog = Reply(result, "catResult");
        const auto devices = catalog.ChildrenNamed("device");
        // Fatal on a wrong count, because front() below needs at least one device. The bus class
        // comes first in each mode, also when six other classes follow it.
        ASSERT_EQ(devices.size(), c.mode == Mode::Factory ? 7u : 1u);  // every class in factory mode
        const XmlObject& bus = *devices.front();
        EXPECT_EQ(bus.GetAttribute("name"), "pcibus");
        EXPECT_EQ(bus.GetAttribute("class"), "PCI");
        EXPECT_EQ(bus.GetAttribute("caption"), "PCI Bus");
        EXPECT_EQ(bus.GetAttribute("category"), "System|PCI");
        EXPECT_EQ(ChildNames(bus, "test"), c.tests) << static_cast<int>(c.mode);
    }
}

// The devices found offer fewer tests than the catalog entry: BISTTest is in the catalog of both
// modes but on none of this machine's buses. Factory mode adds ReadTest to each bus and puts
// OptionPciCard0 ahead of the buses.
TEST_F(PcidiagE2E, DiscoveryMakesOneBusDevicePerBusOfTheMachine)
{
    struct Case {
        Mode mode;
        Names tests;
        Names devices;
    } cases[] = {
        {Mode::Online, {"CommandRegTest", "StatusRegTest"}, {"pcibus0", "pcibus4", "pcibus20", "pcibus28", "pcibus29"}},
        {Mode::Factory,
         {"ReadTest", "CommandRegTest", "StatusRegTest"},
         {"OptionPciCard0", "pcibus0", "pcibus4", "pcibus20", "pcibus28", "pcibus29"}},
    };
    for (const Case& c : cases) {
        Fresh();
        SetMode(c.mode);
        const ProcessResult result = Run("healthy.machine", {"--xml", "id"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const XmlObject id = Reply(result, "idResult");
        EXPECT_EQ(ChildNames(id, "device"), c.devices);
        for (const XmlObject* device : id.ChildrenNamed("device")) {
            if (device->GetAttribute("class") != "PCI")
                continue;
            // Drops the six characters of "pcibus", so pcibus20 leaves "20" and the caption must
            // be "PCI Bus 20". The class check above keeps OptionPciCard0, whose name has another
            // form, away from this.
            const std::string number = device->GetAttribute("name").substr(6);
            EXPECT_EQ(device->GetAttribute("caption"), "PCI Bus " + number);
            EXPECT_EQ(device->GetAttribute("class"), "PCI");
            EXPECT_EQ(ChildNames(*device, "test"), c.tests);
        }
    }
}

TEST_F(PcidiagE2E, FactoryDiscoveryDescribesTheHotplugControllersAndSlots)
{
    SetMode(Mode::Factory);
    const ProcessResult result = Run("hotplug-two.machine", {"--xml", "id"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const XmlObject id = Reply(result, "idResult");
    const Names names = ChildNames(id, "device");
    // The hotplug slots and then their controller lead the reply. Just these five names are
    // compared here, so the devices that follow them do not matter to this test.
    const Names hotplug(names.begin(), names.begin() + 5);
    EXPECT_EQ(hotplug, (Names{"HOTPLUGPCISLOT0", "HOTPLUGPCISLOT1", "HOTPLUGPCISLOT2", "HOTPLUGPCISLOT3",
                              "HotplugController0"}));
    // The first structure of a slot names its controller and the second its use. The slots are
    // numbered in the order they are found, not by physical slot: HOTPLUGPCISLOT2 is physical slot
    // 6 and HOTPLUGPCISLOT3 is slot 5.
    Names captions, uses;
    for (const XmlObject* device : id.ChildrenNamed("device")) {
        if (device->GetAttribute("class") != "HOTPLUGPCISLOT")
            continue;
        captions.push_back(device->GetAttribute("caption") + "|" +
                           device->SelectFirst("structure")->GetAttribute("caption"));
        uses.push_back(device->ChildrenNamed("structure")[1]->GetAttribute("caption"));
    }
    EXPECT_EQ(captions,
              (Names{"Physical Slot 3|PCI Hotplug Controller 1", "Physical Slot 4|PCI Hotplug Controller 1",
                     "Physical Slot 6|PCI Hotplug Controller 2", "Physical Slot 5|PCI Hotplug Controller 2"}));
    EXPECT_EQ(uses, (Names{"Slot Use Status = In Use", "Slot Use Status = Empty", "Slot Use Status = In Use",
                           "Slot Use Status = Empty"}));
    const XmlObject* controller = id.SelectFirst("device", "@name='HotplugController0'");
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetAttribute("caption"), "PCI Hotplug Controllers");
    Names summary;
    ASSERT_FALSE(controller->ChildrenNamed("structure").empty());
    // The slot summary is the controller's last structure, with one nested structure per slot. The
    // check before it is fatal because back() must not be called on an empty list. The order has
    // to agree with that of the slot devices above.
    for (const XmlObject* slot : controller->ChildrenNamed("structure").back()->ChildrenNamed("structure"))
        summary.push_back(slot->GetAttribute("caption"));
    EXPECT_EQ(summary, (Names{"Controller 1 - Physical Slot 3", "Controller 1 - Physical Slot 4",
                              "Controller 2 - Physical Slot 6", "Controller 2 - Physical Slot 5"}));
    // The discovery also leaves its hotplug description as a file in the working directory.
    EXPECT_TRUE(fs::exists(dir_ / "pcihotplug.xml"));

    const XmlObject catalog = Reply(Run("hotplug-two.machine", {"--xml", "catalog"}), "catResult");
    EXPECT_EQ(ChildNames(catalog, "device"), (Names{"pcibus", "HotplugController", "HOTPLUGPCISLOT", "PciExpressCard",
                                                    "RiserCard", "PCIEXSLOT", "QUORVELTESTCARD"}));
}

// The catalog holds one entry for the class, with slot 0 and bus 0 in it, although the machine has
// two cards. The real places appear in the id reply, where the cards are in slots 2 and 4 on buses
// 5 and 7.
TEST_F(PcidiagE2E, FactoryTestCardsAreCataloguedDiscoveredAndBurstTested)
{
    SetMode(Mode::Factory);
    const XmlObject catalog = Reply(Run("testcard.machine", {"--xml", "catalog"}), "catResult");
    const XmlObject* entry = catalog.SelectFirst("device[@name='QUORVELTESTCARD']");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttribute("class"), "QUORVELTESTCARD");
    EXPECT_EQ(entry->GetAttribute("caption"), "QUOR-VEL Test Card - Slot 0");
    EXPECT_EQ(entry->GetAttribute("category"), "System|PCI");
    EXPECT_EQ(entry->GetProperty("pcibus"), "0");
    EXPECT_EQ(ChildNames(*entry, "test"), (Names{"BurstReadCyclesTest", "BurstWriteCyclesTest"}));

    const XmlObject id = Reply(Run("testcard.machine", {"--xml", "id"}), "idResult");
    Names cards;
    for (const XmlObject* device : id.ChildrenNamed("device"))
        if (device->GetAttribute("class") == "QUORVELTESTCARD")
            cards.push_back(device->GetAttribute("name") + ": " + device->GetAttribute("caption") + " bus " +
                            device->GetProperty("pcibus"));
    EXPECT_EQ(cards, (Names{"QUORVELTESTCARD0: QUOR-VEL Test Card - Slot 2 bus 5",
                            "QUORVELTESTCARD1: QUOR-VEL Test Card - Slot 4 bus 7"}));

    // Both cards are discovered alike, and the difference shows when their cycles run: card 0
    // passes reading and writing, while card 1 fails reading with the text for a corrupted
    // transfer.
    const struct {
        const char* device;
        const char* test;
        const char* state;
        const char* failure;
    } runs[] = {
        {"QUORVELTESTCARD0", "BurstReadCyclesTest", "passed", ""},
        {"QUORVELTESTCARD0", "BurstWriteCyclesTest", "passed", ""},
        {"QUORVELTESTCARD1", "BurstReadCyclesTest", "failed",
         "Transferred data is either corrupted or command failed."},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.device) + " " + r.test);
        const ProcessResult result = Run("testcard.machine", {"--xml", "run", r.device, r.test});
        // The exit code repeats the verdict of the reply, 0 for passed and 1 for failed. Both are
        // checked, since a caller may look at either one.
        EXPECT_EQ(result.exitCode, std::string(r.state) == "passed" ? 0 : 1) << result.err;
        const XmlObject reply = Reply(result, "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), r.state);
        const XmlObject* error = reply.SelectFirst("error");
        // The null check lets passing and failing rows share one comparison: a reply without an
        // error element takes the value that the passing rows carry as their failure.
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "", r.failure);
    }
}

// A device of the id reply as one line: name|class|caption|description|category|its
// properties|the captions of its structures, nested ones after their parent|its tests.
std::string DeviceLine(const XmlObject& device)
{
    // Each list is gathered in reply order with a separator put before all but its first item, so
    // the order of properties, structures and tests is part of the comparison.
    std::string properties, structures, tests;
    for (const XmlObject* property : device.ChildrenNamed("property"))
        properties +=
            (properties.empty() ? "" : " ") + property->GetAttribute("name") + "=" + property->GetAttribute("value");
    for (const XmlObject* structure : device.ChildrenNamed("structure")) {
        structures += (structures.empty() ? "" : ", ") + structure->GetAttribute("caption");
        // One level of nesting is followed. That covers the controller, whose summary structure
        // holds one structure per slot.
        for (const XmlObject* inner : structure->ChildrenNamed("structure"))
            structures += ", " + inner->GetAttribute("caption");
    }
    for (const XmlObject* test : device.ChildrenNamed("test"))
        tests += (tests.empty() ? "" : " ") + test->GetAttribute("name");
    std::string line;
    // Each attribute is followed by a bar, whether or not it has a value. The category has a bar
    // of its own, as in System|PCI, so a line cannot be split back into fields by counting bars;
    // it is meant for comparing whole.
    for (const char* attribute : {"name", "class", "caption", "description", "category"})
        line += device.GetAttribute(attribute) + "|";
    return line + properties + "|" + structures + "|" + tests;
}

// One machine with a device of every class: no class hides another or shifts its numbers,
// and each is described as on a machine of its own.
TEST_F(PcidiagE2E, FactoryIdOfAMachineWithEveryDeviceClassDescribesEachDevice)
{
    SetMode(Mode::Factory);
    // The configuration has to be in place before the process starts, because the discovery looks
    // for it in its working directory.
    fs::copy_file(MachinePath("sysconf-a2b3.xml"), dir_ / "sysconf.xml");
    const ProcessResult result = Run("factory-every-class.machine", {"--xml", "id"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const XmlObject id = Reply(result, "idResult");
    Names lines;
    for (const XmlObject* device : id.ChildrenNamed("device"))
        lines.push_back(DeviceLine(*device));

    const std::string slotTests = "PCIHotplugLEDTest PCIHotplugSlotPowerTest RestorePciConfig";
    const std::string linkTests = "PciExpressLaneSpeedTest ExpressWidthSpeedTest";
    const std::string burstTests = "BurstReadCyclesTest BurstWriteCyclesTest";
    const std::string busTests = "ReadTest CommandRegTest StatusRegTest";
    const std::string pci = "|System|PCI|";
    // Continues the property list of a card, hence the leading space. The two closing bars end the
    // properties and then a list of structures without entries, so the tests can be added
    // directly.
    const auto link = [](const char* speed, const char* width, const char* maxSpeed, const char* maxWidth) {
        return std::string(" pciExpressNegLinkSpeed=") + speed + " pciExpressNegLinkWidth=" + width +
               " pciExpressMaxLinkSpeedSupported=" + maxSpeed + " pciExpressMaxLinkWidthSupported=" + maxWidth + "||";
    };
    // The devices in the order of the reply, one line each. Numbers start from 0 again in each
    // class, and the order is hotplug slots, controller, option card, expander slot, PCI Express
    // cards, riser cards, test cards and, added below, the buses by rising number.
    Names expected = {
        "HOTPLUGPCISLOT0|HOTPLUGPCISLOT|Physical Slot 3|PCI Hotplug Slot 3" + pci +
            "|PCI Hotplug Controller 1, Slot Use Status = Empty|" + slotTests,
        "HOTPLUGPCISLOT1|HOTPLUGPCISLOT|Physical Slot 4|PCI Hotplug Slot 4" + pci +
            "|PCI Hotplug Controller 1, Slot Use Status = In Use|" + slotTests,
        "HOTPLUGPCISLOT2|HOTPLUGPCISLOT|Physical Slot 6|PCI Hotplug Slot 6" + pci +
            "|PCI Hotplug Controller 2, Slot Use Status = In Use|" + slotTests,
        "HOTPLUGPCISLOT3|HOTPLUGPCISLOT|Physical Slot 5|PCI Hotplug Slot 5" + pci +
            "|PCI Hotplug Controller 2, Slot Use Status = Empty|" + slotTests,
        "HotplugController0|HotplugController|PCI Hotplug Controllers|PCI Hotplug Controllers" + pci +
            "|PCI Hotplug Slots, Controller 1 - Physical Slot 3, Controller 1 - Physical Slot 4, "
            "Controller 2 - Physical Slot 6, Controller 2 - Physical Slot 5"
            "|HotplugTest HotplugLEDCountTest PCIHotplugLEDRandomTest PushbuttonHotplugTest",
        "OptionPciCard0|OptionPciCard|Option Card|Option Card|System|Option Card|||OptionCardVerTest",
        "PCIEXSLOT0|PCIExpanderSlot|PCI-Express Bus Expander Slot 3|x8 slot 3" + pci +
            "ExpanderCardInstalled=1||PciExpanderCardSlotTest",
        "PciExpressCard0|PciExpressCard|PCI Express Card_040000|Serial Attached SCSI controller: LSI Logic / "
        "Symbios Logic SAS2008 PCI-Express Fusion-MPT SAS-2 [Falcon] (rev 02)" +
            pci + "vendorID=1000 deviceID=0072 bus=4 device=0 function=0 slotNumber=4" +
            link("2.5GT/s", "x8", "5.0GT/s", "x8") + linkTests,
        "PciExpressCard1|PciExpressCard|PCI Express Card_060000|VGA compatible controller: NVIDIA Corporation "
        "GT218 [GeForce 210] (rev a2)" +
            pci + "vendorID=10DE deviceID=0A65 bus=6 device=0 function=0 slotNumber=6" +
            link("2.5GT/s", "x16", "2.5GT/s", "x16") + linkTests,
        "PciExpressCard2|PciExpressCard|PCI Express Card_060001|Audio device: NVIDIA Corporation High Definition "
        "Audio Controller (rev a1)" +
            pci + "vendorID=10DE deviceID=0BE3 bus=6 device=0 function=1 slotNumber=6" +
            link("2.5GT/s", "x8", "2.5GT/s", "x16") + linkTests,
        "PciExpressCard3|PciExpressCard|PCI Express Card_070000|Ethernet controller: Realtek Semiconductor Co., "
        "Ltd. RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller (rev 02)" +
            pci + "vendorID=10EC deviceID=8168 bus=7 device=0 function=0 slotNumber=1" +
            link("2.5GT/s", "x1", "2.5GT/s", "x1") + linkTests,
        "PciExpressCard4|PciExpressCard|PCI Express Card_080000|Ethernet controller: Realtek Semiconductor Co., "
        "Ltd. RTL8111/8168/8411 PCI Express Gigabit Ethernet Controller (rev 02)" +
            pci + "vendorID=10EC deviceID=8168 bus=8 device=0 function=0 slotNumber=4" +
            link("2.5GT/s", "x1", "2.5GT/s", "x1") + linkTests,
        "PciRiserCard0|PciRiserCard|PCIRiserCard|PCIRiserCard" + pci + "partNumber=PN-A deviceDescription=Riser A||",
        "PciRiserCard1|PciRiserCard|PCIRiserCard|PCIRiserCard" + pci + "partNumber=PN-B deviceDescription=Riser B||",
        "QUORVELTESTCARD0|QUORVELTESTCARD|QUOR-VEL Test Card - Slot 2|QUOR-VEL Test Card" + pci + "pcibus=9||" +
            burstTests,
        "QUORVELTESTCARD1|QUORVELTESTCARD|QUOR-VEL Test Card - Slot 3|QUOR-VEL Test Card" + pci + "pcibus=10||" +
            burstTests,
    };
    // The dump's buses, and bus 5 for the scan chain's function.
    for (const int bus : {0, 2, 3, 4, 5, 6, 7, 8, 255})
        expected.push_back("pcibus" + std::to_string(bus) + "|PCI|PCI Bus " + std::to_string(bus) + "|Device" + pci +
                           "||" + busTests);
    // Sixteen lines from the list and nine buses make 25 devices. The check is fatal because the
    // loop indexes expected by the position in lines; it prints the device names, which show at
    // once what is missing or extra.
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(ChildNames(id, "device"));
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "element " << i;

    // The test cards keep their library indexes beside every other class: the second
    // one's cycles corrupt the transfer.
    const struct {
        const char* device;
        const char* test;
        const char* state;
    } runs[] = {
        {"QUORVELTESTCARD0", "BurstReadCyclesTest", "passed"},
        {"QUORVELTESTCARD0", "BurstWriteCyclesTest", "passed"},
        {"QUORVELTESTCARD1", "BurstReadCyclesTest", "failed"},
        {"QUORVELTESTCARD1", "BurstWriteCyclesTest", "failed"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.device) + " " + r.test);
        // Asked for without retries, so a verdict comes from a single try of the test.
        const ProcessResult run =
            Run("factory-every-class.machine", {"--xml", "--retries", "0", "run", r.device, r.test});
        EXPECT_EQ(run.exitCode, std::string(r.state) == "passed" ? 0 : 1) << run.err;
        EXPECT_EQ(Reply(run, "testResult").GetAttribute("currentState"), r.state);
    }
}

// When the SMBIOS table cannot be read (here the lock directory is a file), the devices
// that need it are missing: the discovery's reply says why and pcidiag fails, rather than
// a short list passing for the whole machine.
TEST_F(PcidiagE2E, ADiscoveryWithoutTheSmbiosTableSaysSoAndFails)
{
    // Factory mode is needed here because the devices that depend on the table are found there.
    // The machine is the one with every device class, so the loss of some still leaves others to
    // report.
    SetMode(Mode::Factory);
    const fs::path runtime = dir_ / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    // A plain file stands where the lock directory belongs, so no lock can be created inside it
    // and the table is not read. The "CreateSemaphore failed" expected below is how that shows in
    // the message.
    std::ofstream(runtime / "jexadiags-locks") << "not a directory\n";
    // id with its XML, id as a list, and the run of every test (which discovers first).
    for (const Names& command : {Names{"--xml", "id"}, Names{"id"}, Names{}}) {
        // The check for an empty command comes first because the last of the three commands has no
        // element 0 to look at.
        const bool xml = !command.empty() && command[0] == "--xml";
        Names arguments = {"--machine", MachinePath("factory-every-class.machine")};
        arguments.insert(arguments.end(), command.begin(), command.end());
        // Calls RunProcess directly because Run passes a fixed environment that has no place for
        // XDG_RUNTIME_DIR, which leads the process to the spoiled directory.
        const ProcessResult result = RunProcess(
            PcidiagPath(), arguments, dir_.string(),
            {{"JEXADIAGS_CD", ""}, {"CORVANE", ""}, {"JEXADIAGS_MACHINE", ""}, {"XDG_RUNTIME_DIR", runtime.string()}});
        // Exit code 1 and the text on the error stream are required of all three commands. The XML
        // reply is examined for the first one alone, since the others print no idResult to parse.
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_NE(result.err.find("pcidiag: SMBIOS table not read - "), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("CreateSemaphore failed"), std::string::npos) << result.err;
        if (xml) {
            const XmlObject id = Reply(result, "idResult");
            // Fatal unless there is exactly one error, because the next line reads element 0. One
            // error also means the cause is reported once and not again for each device class it
            // affects.
            ASSERT_EQ(id.ChildrenNamed("error").size(), 1u) << result.out;
            EXPECT_EQ(id.ChildrenNamed("error")[0]->GetAttribute("caption"), "SMBIOS table not read");
            EXPECT_FALSE(id.ChildrenNamed("device").empty());  // what was found is still described
        }
    }
}

TEST_F(PcidiagE2E, HotplugTestsRunWithTheAnswersOfAFileAndShowInTheJournal)
{
    // The two timeouts mark the range. A PushbuttonTimeout of 0 is accepted, and the test then
    // fails with the pushbutton message; 61 is refused as outside the range. For HotplugTest the
    // answer 0 passes and 1 fails, with the same machine and arguments.
    struct Case {
        const char* device;
        const char* test;
        std::vector<std::string> parameters;
        const char* answers;
        int exitCode;
        // The text may turn up in either place because the passing rows name a slot command, which
        // the simulated machine writes to its journal, while the failing rows name a message of
        // the component.
        const char* shown;  // in the output or the journal
    } cases[] = {
        {"HotplugController0",
         "HotplugTest",
         {},
         "0\n",
         0,
         "shpc 0000:03:00.0 slot 4 command 0x10: state disabled power on attention on"},
        {"HotplugController0", "HotplugTest", {}, "1\n", 1, "User failed hotplug PCI LED test."},
        {"HotplugController0",
         "PushbuttonHotplugTest",
         {"PushbuttonTimeout=0"},
         "0\n",
         1,
         "User failed hotplug PCI pushbutton test."},
        {"HotplugController0",
         "PushbuttonHotplugTest",
         {"PushbuttonTimeout=61"},
         "0\n",
         1,
         "Parameter outside acceptable range"},
        {"HOTPLUGPCISLOT1",
         "PCIHotplugLEDTest",
         {"greenLED=1", "on=1"},
         "",
         0,
         "shpc 0000:03:00.0 slot 2 command 0x4: state disabled power on attention off"},
        {"HOTPLUGPCISLOT0", "PCIHotplugSlotPowerTest", {"off=1"}, "", 1, "Hot Plug PCI slot is occupied"},
    };
    for (const Case& c : cases) {
        // Besides the mode file this removes the journal of the previous case, so a command found
        // below was issued by this run.
        Fresh();
        SetMode(Mode::Factory);
        std::ofstream(dir_ / "answers.txt") << c.answers;
        std::vector<std::string> arguments = {"--machine", MachinePath("hotplug.machine"),
                                              "--answers", (dir_ / "answers.txt").string(),
                                              "--retries", "0",
                                              "run",       c.device,
                                              c.test};
        // Parameters go last, after the device and the test they belong to, as name=value words
        // such as greenLED=1.
        arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
        const std::string journal = (dir_ / "journal.txt").string();
        // Run's fixed environment cannot name a journal, so this calls RunProcess itself and
        // passes the path in JEXADIAGS_MACHINE_TRACE.
        const ProcessResult result = RunProcess(
            PcidiagPath(), arguments, dir_.string(),
            {{"CORVANE", ""}, {"JEXADIAGS_CD", ""}, {"JEXADIAGS_MACHINE", ""}, {"JEXADIAGS_MACHINE_TRACE", journal}});
        const std::string label = std::string(c.device) + " " + c.test + " " + c.answers;
        EXPECT_EQ(result.exitCode, c.exitCode) << label << result.out << result.err;
        // If the process wrote no journal, the stream does not open and contributes no text. The
        // search then covers the two output streams, and the label tells which row failed.
        std::ifstream in(journal);
        const std::string seen =
            result.out + result.err + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_NE(seen.find(c.shown), std::string::npos) << label << "\n" << result.out << result.err;
    }
}

// Replies the operator tests cannot take (none at all, or one not offered) end a try
// early; after the run every slot's masks are written back as they were (00 00 on this
// machine) and every amber indicator is out.
TEST_F(PcidiagE2E, HotplugTestsEndedByBadRepliesLeaveTheSlotsAsTheyFoundThem)
{
    // Each row gives a test too few replies or the reply 5, which is not offered. All four
    // operator tests of the controller take part, the pushbutton test once with each kind of bad
    // reply.
    const struct {
        const char* test;
        const char* answers;
    } cases[] = {{"PushbuttonHotplugTest", ""},
                 {"PushbuttonHotplugTest", "5\n"},
                 {"HotplugTest", ""},
                 {"HotplugLEDCountTest", "5\n5\n"},
                 {"PCIHotplugLEDRandomTest", ""}};
    for (const auto& c : cases) {
        const std::string label = std::string(c.test) + " '" + c.answers + "'";
        Fresh();
        SetMode(Mode::Factory);
        std::ofstream(dir_ / "answers.txt") << c.answers;
        const std::string journal = (dir_ / "journal.txt").string();
        // No retry count is passed here, unlike in the other hotplug runs, so the default applies.
        // Whatever happened in between, the journal is judged by its last entries.
        const ProcessResult result = RunProcess(
            PcidiagPath(),
            {"--machine", MachinePath("hotplug.machine"), "--answers", (dir_ / "answers.txt").string(), "run",
             "HotplugController0", c.test},
            dir_.string(),
            {{"CORVANE", ""}, {"JEXADIAGS_CD", ""}, {"JEXADIAGS_MACHINE", ""}, {"JEXADIAGS_MACHINE_TRACE", journal}});
        EXPECT_EQ(result.exitCode, 1) << label << result.out << result.err;
        // Later lines overwrite earlier ones, so after the loop each map holds the final write or
        // command of a slot. That is the state the run left behind, whatever masks and indicators
        // it set on the way.
        std::map<std::string, std::string> lastMaskWrite, lastCommand;  // per slot
        std::ifstream in(journal);
        for (std::string line; std::getline(in, line);) {
            // These endings complete the addresses of the four slots' masks, 0xfe8ff026 to
            // 0xfe8ff032 in steps of four. A line counts if it starts with a two-byte write to one
            // of them, and the bytes kept begin two characters after the equals sign: "= 00 00"
            // gives "00 00".
            for (const char* slot : {"026", "02a", "02e", "032"})
                if (line.rfind(std::string("memory-write 0xfe8ff") + slot + " 2 = ", 0) == 0)
                    lastMaskWrite[slot] = line.substr(line.find('=') + 2);
            // The key is the eight characters from " slot " on: the word with its spaces, one
            // digit and the space behind it, as in " slot 4 ". The controller's address is not
            // part of it, which suits a machine whose four slots give four different keys.
            if (line.rfind("shpc ", 0) == 0)
                lastCommand[line.substr(line.find(" slot "), 8)] = line;
        }
        // A slot whose mask was not written at all is caught too: the map then makes a blank
        // entry, which differs from "00 00".
        for (const char* slot : {"026", "02a", "02e", "032"})
            EXPECT_EQ(lastMaskWrite[slot], "00 00") << label << " at 0xfe8ff" << slot;
        // Four keys mean that each slot received at least one command. Without this the loop below
        // would pass on an empty map, having looked at nothing.
        EXPECT_EQ(lastCommand.size(), 4u) << label;
        for (const auto& [slot, line] : lastCommand)
            EXPECT_NE(line.find("attention off"), std::string::npos) << label << ": " << line;
    }
}

// A description that does not load is the operator's mistake: said with its file and
// line, and nothing runs (the component would run on a machine without devices).
// A reply beyond the parser's default 10 MB (a discovery of some 5,000 devices, here the
// error that names an 11 MB device) is read as any other.
TEST_F(PcidiagE2E, RepliesBeyondTenMegabytesAreRead)
{
    // Eleven million characters put the device name alone above the 10 MB limit. The name comes
    // back in the error reply, so the command file and the answer to it are both oversized.
    const fs::path command = dir_ / "huge-device.xml";
    std::ofstream(command) << "<runTest device=\"" << std::string(11000000, 'x') << "\" test=\"ReadTest\"/>\n";
    const ProcessResult result = Run("healthy.machine", {"send", command.string()});
    // Exit code 1 is right here, since no device has that name. The two checks below tell this
    // expected refusal from a failure to read: the parser's complaint must be absent and the
    // component's own error present.
    EXPECT_EQ(result.exitCode, 1);
    // The message shows 300 characters at most, so a failure does not pour megabytes into the test
    // log.
    EXPECT_EQ(result.err.find("does not parse"), std::string::npos) << result.err.substr(0, 300);
    EXPECT_NE(result.out.find("<error caption=\"Device not found\""), std::string::npos);
}

TEST_F(PcidiagE2E, AMachineThatDoesNotLoadIsAUsageErrorAndNothingRuns)
{
    // The name contains characters that XML would escape. The error stream must still show the
    // path exactly as given, because c.path is searched for there unchanged.
    const fs::path bad = dir_ / "bad<name>&.machine";
    const struct {
        const char* text;  // written to the path; null: the path as it stands
        std::string path;
        std::string reason;
    } cases[] = {
        {"kernel-driver present\nfunction 00:00.0\n  bogus\nend\n", bad.string(), ":3: unknown key 'bogus'"},
        {"function 00:00.0\n  read-only 4\n", bad.string(), ":1: 'function' block has no 'end'"},
        {"port 0x80 1 0x100\n", bad.string(), ":1: '0x100' is above 255"},
        {"colour blue\n", bad.string(), ":1: not a machine description"},
        {nullptr, (dir_ / "missing.machine").string(), "cannot open machine description"},
        {nullptr, dir_.string(), "cannot read"},
    };
    for (const auto& c : cases) {
        // Opening the stream truncates the file, so each text replaces the one before. The rows
        // without a text name another path and leave this file alone.
        if (c.text != nullptr)
            std::ofstream(bad) << c.text;
        // Serves as evidence: a successful id with --persist leaves such a file, as
        // RestoredComponentRunsTestsWithoutNewDiscovery shows, so its absence tells that the run
        // stopped earlier.
        const fs::path persist = dir_ / "state.persist";
        const ProcessResult result = Run(c.path, {"--persist", persist.string(), "--xml", "id"});
        // Exit code 2 sets a mistake in the call apart from a failed test or discovery, which ends
        // with 1. Nothing may reach standard output, so a script cannot take part of a reply for a
        // result.
        EXPECT_EQ(result.exitCode, 2) << c.path << ": " << result.out << result.err;
        EXPECT_EQ(result.out, "") << c.path;
        // Position 0 means that the message is the first thing on the error stream, with no other
        // output ahead of it.
        EXPECT_EQ(result.err.find("pcidiag: the machine description does not load: "), 0u) << result.err;
        EXPECT_NE(result.err.find(c.path), std::string::npos) << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(persist)) << c.path;  // the component never ran
    }
}

TEST_F(PcidiagE2E, BusTestsPassOnHealthyAndFailOnFaultyFunctions)
{
    // The rows show that a fault fails the test that looks for it and leaves others on the same
    // bus alone. Bus 4 fails the command register test but passes the status one, and bus 49 does
    // the reverse. "Missing Error Description" on bus 29 is the caption of a test that fails
    // without an error of its own.
    struct Case {
        const char* machine;
        const char* device;
        const char* test;
        const char* state;
        const char* caption;  // of the error, empty for none
    } cases[] = {
        {"healthy.machine", "pcibus0", "ReadTest", "passed", ""},
        {"healthy.machine", "pcibus0", "CommandRegTest", "passed", ""},
        {"healthy.machine", "pcibus0", "StatusRegTest", "passed", ""},
        {"healthy.machine", "pcibus29", "ReadTest", "passed", ""},
        {"faulty.machine", "pcibus4", "CommandRegTest", "failed", "I/O and Memory spaces are disabled."},
        {"faulty.machine", "pcibus4", "StatusRegTest", "passed", ""},
        {"faulty.machine", "pcibus20", "StatusRegTest", "failed", "Signalled System Error for PCI device"},
        {"faulty.machine", "pcibus48", "StatusRegTest", "failed", "Parity Error for PCI device"},
        {"faulty.machine", "pcibus49", "StatusRegTest", "failed", "Parity Warning for PCI device"},
        {"faulty.machine", "pcibus49", "CommandRegTest", "passed", ""},
        {"faulty.machine", "pcibus29", "ReadTest", "failed", "Missing Error Description"},
        {"faulty.machine", "pcibus29", "CommandRegTest", "passed", ""},
    };
    for (const Case& c : cases) {
        Fresh();
        // Needed for the ReadTest rows, since that test is not offered online. The register tests
        // run in factory mode as well, so one mode serves the whole table.
        SetMode(Mode::Factory);
        const ProcessResult result = Run(c.machine, {"--xml", "--retries", "0", "run", c.device, c.test});
        const std::string label = std::string(c.machine) + " " + c.device + " " + c.test;
        EXPECT_EQ(result.exitCode, std::string(c.state) == "passed" ? 0 : 1) << label << result.err;
        const XmlObject reply = Reply(result, "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), c.state) << label;
        const XmlObject* error = reply.SelectFirst("error");
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "", c.caption) << label;
    }
}

TEST_F(PcidiagE2E, ADamagedMessageCatalogLeavesAWorkingComponent)
{
    // The catalog breaks off inside a value, so it is not well-formed XML. It is named after the
    // locale that the run below asks for, which is what makes the component try to load it.
    std::ofstream(dir_ / "qrn.fr.xml") << "<catalog><entry><key>Command Register Test</key><value>Test du reg";
    const ProcessResult result = Run("healthy.machine", {"--locale", "fr", "--debug", "catalog"});
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    // With no translation loaded the key itself is shown, which is why the English caption must
    // appear in a French run. The damage is reported on the error stream and does not change the
    // exit code.
    EXPECT_NE(result.out.find("CommandRegTest  Command Register Test"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("The catalog qrn.fr.xml was not loaded: XML Parsing Error"), std::string::npos)
        << result.err;
}

TEST_F(PcidiagE2E, RestoredComponentRunsTestsWithoutNewDiscovery)
{
    SetMode(Mode::Factory);
    const std::string persist = (dir_ / "pci.persist").string();
    // The first process discovers the devices and saves them. Both checks are fatal, because
    // without that file the second process would have nothing to restore and the rest would prove
    // nothing.
    ASSERT_EQ(Run("healthy.machine", {"--persist", persist, "id"}).exitCode, 0);
    ASSERT_TRUE(fs::exists(persist));

    const ProcessResult run =
        Run("healthy.machine", {"--persist", persist, "--events", "--xml", "run", "pcibus20", "ReadTest"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Reply(run, "testResult").GetAttribute("currentState"), "passed");
    // The second process is given the saved file and told to show events. It finds pcibus20 and
    // runs the test on it, and no start of a discovery may be among what it reports.
    EXPECT_EQ(run.err.find("Device Discovery Started"), std::string::npos) << run.err;
}

// The driver library outlives the component: a restored card device that never opens
// its card here must still leave the library cleaned up, or the process dies at its exit.
TEST_F(PcidiagE2E, AComponentRestoredWithTestCardsEndsCleanlyWhateverItRuns)
{
    // The test cards exist in factory mode only, so the saved state has to come from a factory
    // discovery to contain them.
    SetMode(Mode::Factory);
    const std::string persist = (dir_ / "pci.persist").string();
    ASSERT_EQ(Run("testcard.machine", {"--persist", persist, "id"}).exitCode, 0);
    // The first and last runs use a bus and leave the restored cards untouched; the middle one
    // opens a card. All three restore from the same file, so the cards are part of the component
    // each time.
    const struct {
        const char* device;
        const char* test;
    } runs[] = {{"pcibus0", "ReadTest"}, {"QUORVELTESTCARD0", "BurstReadCyclesTest"}, {"pcibus20", "ReadTest"}};
    for (const auto& r : runs) {
        SCOPED_TRACE(std::string(r.device) + " " + r.test);
        const ProcessResult run = Run("testcard.machine", {"--persist", persist, "--xml", "run", r.device, r.test});
        // The exit code carries the point of this test. A process that dies while it is ending has
        // already printed its reply, so the reply could say passed while the exit code is not 0.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Reply(run, "testResult").GetAttribute("currentState"), "passed");
    }
}

TEST_F(PcidiagE2E, RunsEveryOperatorFreeTestAndExitsWithTheVerdict)
{
    // Without a command pcidiag discovers the devices and runs their tests, then prints one table
    // row per test. Online, with no faults on the machine, all of them pass.
    const ProcessResult healthy = Run("healthy.machine", {});
    EXPECT_EQ(healthy.exitCode, 0) << healthy.out << healthy.err;
    EXPECT_NE(healthy.out.find("pcibus28"), std::string::npos) << healthy.out;

    // In factory mode the option-card test has no input file, and fails for it alone.
    SetMode(Mode::Factory);
    const ProcessResult factory = Run("healthy.machine", {});
    EXPECT_EQ(factory.exitCode, 1) << factory.out << factory.err;
    // A row counts as failed if it holds the word with a space on both sides, and its text up to
    // the first space is the device. Comparing with a list of one name also rules out a second
    // failed row, even one for the same device.
    std::istringstream table(factory.out);
    Names failed;
    for (std::string line; std::getline(table, line);)
        if (line.find(" failed ") != std::string::npos)
            failed.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(failed, Names{"OptionPciCard0"}) << factory.out;
    // The spaces between the columns are part of the text searched for, so a change to the widths
    // of the table shows up here.
    EXPECT_NE(factory.out.find("pcibus28        ReadTest           passed"), std::string::npos) << factory.out;

    // Still in factory mode, since Fresh was not called in between. The exit code would be 1 here
    // for the option card alone, so the message of the system error is what proves that the
    // machine's own fault was seen.
    const ProcessResult faulty = Run("faulty.machine", {});
    EXPECT_EQ(faulty.exitCode, 1) << faulty.out << faulty.err;
    EXPECT_NE(faulty.out.find("Signalled System Error for PCI device"), std::string::npos) << faulty.out;
}

TEST_F(PcidiagE2E, FactoryDiscoveryDescribesThePciExpressCardsWithTheirLinks)
{
    // Outside factory mode the same machine shows its buses only.
    const XmlObject online = Reply(Run("pcie-slots.machine", {"--xml", "id"}), "idResult");
    for (const XmlObject* device : online.ChildrenNamed("device"))
        EXPECT_EQ(device->GetAttribute("class"), "PCI") << device->GetAttribute("name");
    // The loop above checks nothing when there are no devices, so this makes sure it had some to
    // look at.
    EXPECT_FALSE(online.ChildrenNamed("device").empty());

    // The working directory is the one of the online run, and adding the factory file to it is the
    // only difference. The additional devices below therefore come from the mode and not from the
    // machine.
    SetMode(Mode::Factory);
    const XmlObject catalog = Reply(Run("pcie-slots.machine", {"--xml", "catalog"}), "catResult");
    const XmlObject* entry = catalog.SelectFirst("device", "@name='PciExpressCard'");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetAttribute("class"), "PciExpressCard");
    EXPECT_EQ(entry->GetAttribute("caption"), "PCI Express Card_000000");  // function 0:0.0 of the machine
    EXPECT_EQ(entry->GetAttribute("description"), "PCI Express Card");
    EXPECT_EQ(entry->GetAttribute("category"), "System|PCI");
    EXPECT_EQ(ChildNames(*entry, "test"), (Names{"PciExpressLaneSpeedTest", "ExpressWidthSpeedTest"}));

    const ProcessResult result = Run("pcie-slots.machine", {"--xml", "id"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const XmlObject id = Reply(result, "idResult");
    // name|caption|slot|negotiated speed, width|maximum speed, width (the dump's LnkSta and LnkCap)
    Names cards;
    for (const XmlObject* device : id.ChildrenNamed("device")) {
        if (device->GetAttribute("class") != "PciExpressCard")
            continue;
        cards.push_back(device->GetAttribute("name") + "|" + device->GetAttribute("caption") + "|" +
                        device->GetProperty("slotNumber") + "|" + device->GetProperty("pciExpressNegLinkSpeed") + " " +
                        device->GetProperty("pciExpressNegLinkWidth") + "|" +
                        device->GetProperty("pciExpressMaxLinkSpeedSupported") + " " +
                        device->GetProperty("pciExpressMaxLinkWidthSupported"));
    }
    // The digits in a caption are bus, device and function, two each: 060001 is bus 6, device 0,
    // function 1. Card 0 runs at 2.5GT/s where 5.0GT/s is possible and card 2 at x8 where x16 is;
    // the other three run at their maximum.
    EXPECT_EQ(cards, (Names{"PciExpressCard0|PCI Express Card_040000|4|2.5GT/s x8|5.0GT/s x8",
                            "PciExpressCard1|PCI Express Card_060000|6|2.5GT/s x16|2.5GT/s x16",
                            "PciExpressCard2|PCI Express Card_060001|6|2.5GT/s x8|2.5GT/s x16",
                            "PciExpressCard3|PCI Express Card_070000|1|2.5GT/s x1|2.5GT/s x1",
                            "PciExpressCard4|PCI Express Card_080000|4|2.5GT/s x1|2.5GT/s x1"}));
    const XmlObject* sas = id.SelectFirst("device", "@name='PciExpressCard0'");
    ASSERT_NE(sas, nullptr);
    Names properties;
    // Properties that carry a techDetail attribute are marked, so the list checks this as well:
    // bus, device, function and slot number have one, while the identifiers and the link values do
    // not.
    for (const XmlObject* property : sas->ChildrenNamed("property"))
        properties.push_back(property->GetAttribute("name") + "=" + property->GetAttribute("value") +
                             (property->GetAttribute("techDetail").empty() ? "" : " tech"));
    EXPECT_EQ(properties, (Names{"vendorID=1000", "deviceID=0072", "bus=4 tech", "device=0 tech", "function=0 tech",
                                 "slotNumber=4 tech", "pciExpressNegLinkSpeed=2.5GT/s", "pciExpressNegLinkWidth=x8",
                                 "pciExpressMaxLinkSpeedSupported=5.0GT/s", "pciExpressMaxLinkWidthSupported=x8"}));
    EXPECT_NE(sas->GetAttribute("description").find("SAS2008"), std::string::npos);
    EXPECT_EQ(ChildNames(*sas, "test"), (Names{"PciExpressLaneSpeedTest", "ExpressWidthSpeedTest"}));
}

TEST_F(PcidiagE2E, PciExpressLinkTestsRunAgainstTheSlotRecordsOfTheSmbiosTable)
{
    SetMode(Mode::Factory);
    // ExpressWidthSpeedTest compares speed and width with the slot's record, so card 0 fails on
    // speed, card 2 on width and card 3 for want of a record. PciExpressLaneSpeedTest compares the
    // width with ExpLaneWidth alone: card 0 passes with 8 in spite of its speed, card 2 at x8
    // fails against 16, and 3 is refused as a width.
    struct Case {
        const char* device;
        const char* test;
        std::vector<std::string> parameters;
        const char* caption;  // empty: passed
        const char* text;
    } cases[] = {
        {"PciExpressCard1", "ExpressWidthSpeedTest", {}, "", ""},
        {"PciExpressCard4", "ExpressWidthSpeedTest", {}, "", ""},
        {"PciExpressCard0",
         "ExpressWidthSpeedTest",
         {},
         "PCI Express LinkSpeed Mismatch",
         "Expected LaneSpeed: 5.0 GT/s and Actual LaneSpeed: 2.5 GT/s, Device: Serial Attached SCSI controller"},
        {"PciExpressCard2",
         "ExpressWidthSpeedTest",
         {},
         "PCI Express LinkWidth Mismatch",
         "Expected LaneWidth: x16 and Actual LaneWidth: x8, Device: Audio device"},
        {"PciExpressCard3", "ExpressWidthSpeedTest", {}, "Type 9 details not found in smbios.xml file", ""},
        {"PciExpressCard0", "PciExpressLaneSpeedTest", {"ExpLaneWidth=8"}, "", ""},
        {"PciExpressCard2",
         "PciExpressLaneSpeedTest",
         {"ExpLaneWidth=16"},
         "Device link status does not match the specified width",
         ""},
        {"PciExpressCard3",
         "PciExpressLaneSpeedTest",
         {"ExpLaneWidth=3"},
         "Invalid input parameter specified for the test",
         ""},
        {"PciExpressCard3", "PciExpressLaneSpeedTest", {}, "", ""},  // the default width is one lane
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"--xml", "run", c.device, c.test};
        arguments.insert(arguments.end(), c.parameters.begin(), c.parameters.end());
        const ProcessResult result = Run("pcie-slots.machine", arguments);
        const std::string label = std::string(c.device) + " " + c.test;
        // The expected caption doubles as the expected verdict: a row without one must pass, and
        // the exit code, the state and the error are all derived from that.
        const bool passes = std::string(c.caption).empty();
        EXPECT_EQ(result.exitCode, passes ? 0 : 1) << label << result.err;
        const XmlObject reply = Reply(result, "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), passes ? "passed" : "failed") << label;
        const XmlObject* error = reply.SelectFirst("error");
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "", c.caption) << label;
        if (error != nullptr) {
            // The caption names the kind of failure, and the measured values are in the element's
            // text. A part of that text is enough, so a row need not spell out the full device
            // description.
            EXPECT_NE(error->GetText().find(c.text), std::string::npos) << label << ": " << error->GetText();
        }
    }
}

TEST_F(PcidiagE2E, OptionCardVerificationFindsTheCardsOfTheInputFileInTheirSlots)
{
    SetMode(Mode::Factory);
    // The machine's functions in numbered slots: 1000:0072 in 4, 10DE:0A65 and 10DE:0BE3
    // in 6, 10EC:8168 in 1 and in 4.
    const auto card = [](const std::string& attributes) {
        // Builds one card with a single PCIINFO. Attributes left out of it accept any value, so
        // slotNumber='4' alone is met by any function in slot 4.
        return "<OPTION_CARD><PCIINFO " + attributes + "/></OPTION_CARD>";
    };
    std::string many;
    // One card more than the 50 that are accepted. Each would be found by itself, as the second
    // row shows, so the number of cards is the only thing that can fail this file.
    for (int i = 0; i < 51; ++i)
        many += card("slotNumber='4'");
    // The caption of this error is the pattern with its placeholders still in it. The filled-in
    // values are in the error's text, which is why the rows look for "Slot 6" or "Slot 16" there.
    const std::string missing =
        "Option PCI device VendorID: %04X, ProductID: %04X, SubVendorID: %04X SubDevId: %04X in Slot "
        "%d is missing or not in the proper slot";
    // One function may satisfy several cards: in the third row both cards with vendor 1000 are met
    // by the same function in slot 4. In the row with slot zz the unreadable number accepts any
    // slot, so the first card is found and the text names the second, device 8168 in slot 0.
    struct Case {
        std::string file;  // empty: no file
        const char* state;
        std::string caption;
        const char* text;
    } cases[] = {
        {card("vendorID='FFFF' deviceID='FFFF' subVendorID='FFFF' subsystemID='FFFF' slotNumber='FFFF'"), "passed", "",
         ""},
        {card("slotNumber='4'"), "passed", "", ""},
        {card("vendorID='1000' deviceID='72' slotNumber='4'") + card("vendorID='1000'") + card("slotNumber='6'"),
         "passed", "", ""},
        // Several PCIINFO merge, a later value replacing an earlier one; no PCIINFO expects any card.
        {"<OPTION_CARD><PCIINFO vendorID='10DE' slotNumber='4'/><PCIINFO slotNumber='6'/></OPTION_CARD><option_card/>",
         "passed", "", ""},
        {card("vendorID='1000' slotNumber='6'"), "failed", missing,
         "VendorID: 1000, ProductID: FFFF, SubVendorID: FFFF SubDevId: FFFF in Slot 6 is missing"},
        // Slot numbers are hexadecimal in the file and shown in decimal.
        {card("slotNumber='10'"), "failed", missing, "SubDevId: FFFF in Slot 16 is missing"},
        {card("vendorID='10ec' deviceID='8168' slotNumber='zz'") + card("deviceID='8168' slotNumber='0'"), "failed",
         missing, "VendorID: FFFF, ProductID: 8168, SubVendorID: FFFF SubDevId: FFFF in Slot 0 is missing"},
        {"", "failed", "Unable to locate and load the Input File.", ""},
        {many, "failed", "The Input File lists more than 50 option cards", ""},
        {"<OPTION_CARDS/>", "failed", "Missing Error Description", ""},  // no card: the test answers false
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / "cards.xml";
        // Takes away the file of the previous row, so that the row without a file really runs
        // without one.
        fs::remove(file);
        if (!c.file.empty())
            std::ofstream(file) << "<OPTION_CARDS>" << c.file << "</OPTION_CARDS>\n";
        // The statement above has already written this row with the element nested inside a second
        // one. Writing again truncates the file and leaves the bare root, a file that loads but
        // lists no card.
        if (c.file == "<OPTION_CARDS/>")
            std::ofstream(file) << "<OPTION_CARDS/>\n";
        const ProcessResult result = Run("pcie-slots.machine", {"--xml", "--retries", "0", "run", "OptionPciCard0",
                                                                "OptionCardVerTest", "InputFileLocation=cards.xml"});
        const std::string label = c.file.substr(0, 120);
        // The location is printed ahead of the reply for each row, also when the file is missing,
        // and Reply skips it by searching for the opening tag. The label is cut to 120 characters
        // because the row with 51 cards is very long.
        EXPECT_NE(result.out.find("**** Input File Name Location: cards.xml\n"), std::string::npos) << label;
        const XmlObject reply = Reply(result, "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), c.state) << label << result.err;
        EXPECT_EQ(result.exitCode, std::string(c.state) == "passed" ? 0 : 1) << label;
        const XmlObject* error = reply.SelectFirst("error");
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "", c.caption) << label;
        if (error != nullptr) {
            EXPECT_NE(error->GetText().find(c.text), std::string::npos) << label << ": " << error->GetText();
        }
    }
}

TEST_F(PcidiagE2E, OptionCardLocationsBeyondTheirBufferAndRestoredTestsLoadNoFile)
{
    SetMode(Mode::Factory);
    const std::string card = "<OPTION_CARDS><OPTION_CARD><PCIINFO slotNumber='4'/></OPTION_CARD></OPTION_CARDS>\n";
    // 79 characters are taken; an 80-character location is refused, never cut to another name.
    const std::string at79 = std::string(74, 'a') + "c.xml";
    // 75 letters and the five characters of "c.xml" make 80, one more than is taken.
    const std::string at80 = std::string(75, 'a') + "c.xml";
    std::ofstream(dir_ / at79) << card;
    std::ofstream(dir_ / at80) << card;
    // A good input file under the name that cutting the long location to 79 characters would give.
    // If the location were shortened instead of refused, this file would be found and the test
    // would pass, so the expected failure tells the two apart.
    std::ofstream(dir_ / at80.substr(0, 79)) << card;
    const struct {
        std::string location;
        const char* state;
    } cases[] = {{at79, "passed"}, {at80, "failed"}};
    for (const auto& c : cases) {
        // The location is relative and the process works in dir_, so the limit applies to the name
        // as given and not to the length of the full path.
        const XmlObject reply = Reply(Run("pcie-slots.machine", {"--xml", "run", "OptionPciCard0", "OptionCardVerTest",
                                                                 "InputFileLocation=" + c.location}),
                                      "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), c.state) << c.location.size();
        const XmlObject* error = reply.SelectFirst("error");
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "",
                  std::string(c.state) == "passed" ? "" : "Unable to locate and load the Input File.");
    }

    // A restored test has no parameter list: the location given is not taken.
    const std::string persist = (dir_ / "pci.persist").string();
    ASSERT_EQ(Run("pcie-slots.machine", {"--persist", persist, "id"}).exitCode, 0);
    // The file at79 names exists and passed in the loop above. A failure to load here therefore
    // comes from the location not reaching the restored test, and not from the file or its
    // contents.
    const ProcessResult restored = Run("pcie-slots.machine", {"--persist", persist, "--xml", "run", "OptionPciCard0",
                                                              "OptionCardVerTest", "InputFileLocation=" + at79});
    const XmlObject reply = Reply(restored, "testResult");
    const XmlObject* error = reply.SelectFirst("error");
    // Fatal because the caption is read from this element next; the output is shown since a run
    // that passed by mistake has no error to print.
    ASSERT_NE(error, nullptr) << restored.out;
    EXPECT_EQ(error->GetAttribute("caption"), "Unable to locate and load the Input File.");
    EXPECT_NE(restored.out.find("**** Input File Name Location: \n"), std::string::npos) << restored.out;
}

}  // namespace
