// Riser cards and expander slots end to end: pcidiag in factory mode on a simulated
// machine with a per-system configuration in its working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "common/foundation/xmlobject.h"
#include "processrunner.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

// Gives every test a working directory of its own with its two configuration files and starts
// pcidiag there as a child process. trumel.txt in that directory grows with the runs of one test,
// so the expected line counts depend on how many runs came before.
class RiserExpanderE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name together keep tests apart that run at the same time in
        // different processes.
        dir_ = fs::temp_directory_path() / ("pcidiag-riser-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A directory left under the same name would bring an old trumel.txt with it and spoil the
        // line counts. Removing a path that does not exist is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a child can read it.
        std::ofstream(dir_ / "diagconfig.xml") << "<diagconfig><factory/></diagconfig>\n";
        fs::copy_file(MachinePath("sysconf-a2b3.xml"), dir_ / "sysconf.xml");
    }
    void TearDown() override { fs::remove_all(dir_); }

    ProcessResult Run(std::vector<std::string> arguments)
    {
        // The common options go in front of the caller's arguments: {"id"} becomes --machine, the
        // machine's path, --xml, id.
        arguments.insert(arguments.begin(), {"--machine", MachinePath("expander.machine"), "--xml"});
        // The empty values remove these variables from the child's environment, so the settings of
        // the shell that runs the tests cannot change a result.
        return RunProcess(PcidiagPath(), arguments, dir_.string(),
                          {{"JEXADIAGS_CD", ""}, {"CORVANE", ""}, {"JEXADIAGS_MACHINE", ""}});
    }
    // Parses from the first "<" + root on and so skips whatever was printed before it. When the
    // root is missing, the test is marked failed with both output streams as the message, and a
    // default XmlObject is returned, because substr would throw on npos.
    static XmlObject Reply(const ProcessResult& result, const std::string& root)
    {
        const std::size_t start = result.out.find("<" + root);
        EXPECT_NE(start, std::string::npos) << result.out << result.err;
        return start == std::string::npos ? XmlObject() : XmlObject(result.out.substr(start));
    }
    // Keeps the order of the file and its repeated lines, since tests compare both. A missing file
    // gives an empty list.
    Names TrumelLines(const std::string& prefix) const
    {
        std::ifstream in(dir_ / "trumel.txt");
        Names lines;
        // Searching backwards from position 0 can only match at the start of the line, so this is
        // a prefix test.
        for (std::string line; std::getline(in, line);)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        return lines;
    }

    fs::path dir_;
};

Names DeviceNames(const XmlObject& reply)
{
    Names names;
    for (const XmlObject* device : reply.ChildrenNamed("device"))
        names.push_back(device->GetAttribute("name"));
    return names;
}

TEST_F(RiserExpanderE2E, DiscoveryListsTheCardsAndOnlyTheInstalledExpanderSlot)
{
    const ProcessResult result = Run({"id"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const XmlObject reply = Reply(result, "idResult");
    // The device set's order; PCIEXSLOT1 and PCIEXSLOT2 are in the set but not listed.
    EXPECT_EQ(DeviceNames(reply),
              (Names{"OptionPciCard0", "PCIEXSLOT0", "PciRiserCard0", "PciRiserCard1", "pcibus0", "pcibus5"}));
    const XmlObject* riser = reply.SelectFirst("device[@name='PciRiserCard0']");
    ASSERT_NE(riser, nullptr);
    EXPECT_EQ(riser->GetAttribute("caption"), "PCIRiserCard");
    EXPECT_EQ(riser->GetProperty("partNumber"), "PN-A");
    EXPECT_EQ(reply.SelectFirst("device[@name='PciRiserCard1']")->GetProperty("deviceDescription"), "Riser B");
    const XmlObject* slot = reply.SelectFirst("device[@name='PCIEXSLOT0']");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetAttribute("caption"), "PCI-Express Bus Expander Slot 3");
    EXPECT_EQ(slot->GetAttribute("description"), "x8 slot 3");
    EXPECT_EQ(slot->GetProperty("ExpanderCardInstalled"), "1");
    EXPECT_NE(slot->SelectFirst("test[@name='PciExpanderCardSlotTest']"), nullptr);
    // Two initialisations per slot and id: the framework's and the description's own.
    EXPECT_EQ(TrumelLines("slot = ").size(), 6u);
    // Two lines at two initialisations per slot mean that just one of the three slots reports a
    // scan chain; the same holds for the pair below.
    EXPECT_EQ(TrumelLines("slot scan chain"),
              (Names{"slot scan chain = 1 result = 1", "slot scan chain = 1 result = 1"}));
    EXPECT_EQ(TrumelLines("pair scan chain"),
              (Names{"pair scan chain = 80 result = 1", "pair scan chain = 80 result = 1"}));
}

TEST_F(RiserExpanderE2E, TheSlotTestChecksEachVerifyMode)
{
    // The id run comes first and shares this file with the slot test runs that follow.
    const std::string persist = (dir_ / "component.dat").string();
    ASSERT_EQ(Run({"--persist", persist, "id"}).exitCode, 0);
    struct Case {
        const char* device;
        const char* mode;
        const char* state;
        const char* failure;
    };
    const Case cases[] = {
        {"PCIEXSLOT0", "verifyinstalled", "passed", ""},
        {"PCIEXSLOT0", "verifynotinstalled", "failed", "PCI Express Expander Card is installed in error"},
        // A slot that is not described carries no test.
        {"PCIEXSLOT1", "verifynotinstalled", "failed", "Test not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + c.mode);
        // No retries, so a run that is meant to fail is made once. The count after the loop rests
        // on this: two lines for slot 3 from the id run and one from each of the two PCIEXSLOT0
        // runs make 4.
        const ProcessResult result = Run({"--persist", persist, "--retries", "0", "run", c.device,
                                          "PciExpanderCardSlotTest", std::string("verifymode=") + c.mode});
        const XmlObject reply = Reply(result, "testResult");
        EXPECT_EQ(reply.GetAttribute("currentState"), c.state);
        const XmlObject* error = reply.SelectFirst("error");
        EXPECT_EQ(error != nullptr ? error->GetAttribute("caption") : "", c.failure);
    }
    // Each run initialises the slot once more.
    EXPECT_EQ(TrumelLines("slot = 3 ").size(), 4u);
}

TEST_F(RiserExpanderE2E, TheFactoryCatalogOffersARiserAndAnExpanderEntry)
{
    const XmlObject catalog = Reply(Run({"catalog"}), "catResult");
    const Names names = DeviceNames(catalog);
    // This has to stop the test, because end() - 3 below would step in front of a shorter list.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(Names(names.end() - 3, names.end()), (Names{"RiserCard", "PCIEXSLOT", "QUORVELTESTCARD"}));
    const XmlObject* riser = catalog.SelectFirst("device[@name='RiserCard']");
    ASSERT_NE(riser, nullptr);
    EXPECT_EQ(riser->GetProperty("partNumber"), "");
    EXPECT_EQ(riser->ChildrenNamed("property").size(), 2u);
}

}  // namespace
