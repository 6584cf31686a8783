// Runs once per machine (see CMakeLists.txt): each test's name starts with its machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/foundation/systime.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/scanchaindevice.h"
#include "common/system/sysconf.h"

namespace {

// The journal lines of register accesses of the scan-chain function since the mark.
struct Journal {
    // Byte offset into the trace file. Text before it is left out of Lines() and Count(), so a
    // test looks only at the accesses it has just caused.
    std::size_t mark = 0;

    std::string Lines() const
    {
        // The file is opened afresh on each call, so lines appended since the last look are seen.
        // The variable has to be set before a test gets here.
        std::ifstream in(std::getenv("JEXADIAGS_MACHINE_TRACE"));
        std::stringstream all;
        all << in.rdbuf();
        // substr throws when its start lies past the end; the min turns a mark beyond the text
        // into an empty result.
        return all.str().substr(std::min(mark, all.str().size()));
    }
    // Lines() gives only the text after the old mark, so the old mark is added to get the full
    // length: mark 100 with 40 new bytes becomes 140.
    void Mark() { mark = Lines().size() + mark; }
    int Count(const std::string& what) const
    {
        int n = 0;
        const std::string text = Lines();
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }
};

std::vector<std::string> ChildNames(const XmlObject& dump)
{
    std::vector<std::string> names;
    for (auto child = dump.ChildrenBegin(); child != dump.ChildrenEnd(); ++child)
        names.push_back(child->GetAttribute("name"));
    return names;
}

TEST(ScanChain, chain_EntriesAreReadAfterAResetOfTheChain)
{
    // A file left by an earlier run would make the last check of this test fail.
    std::remove("scanchaindebug.txt");
    SetSleepFunction([](std::int16_t) {});
    ScanChainDevice chain;
    chain.Init();
    ASSERT_EQ(chain.GetOffset(), ScanChainDevice::kRegisterOffset);

    Journal journal;
    journal.Mark();
    EXPECT_EQ(chain.ReadEntry(1), 0x0001);
    EXPECT_EQ(journal.Count("config-write 0000:05:00.0 0xb8 2 = 00 00"), 1);
    EXPECT_EQ(journal.Count("config-read 0000:05:00.0 0xb8"), 1);
    journal.Mark();
    EXPECT_EQ(chain.ReadEntry(3), 0x02FF);
    // One write of the index and then one read per step: entry 1 took a single read, entry 3 takes
    // three.
    EXPECT_EQ(journal.Count("config-write 0000:05:00.0 0xb8"), 1);
    EXPECT_EQ(journal.Count("config-read 0000:05:00.0 0xb8"), 3);
    EXPECT_EQ(chain.ReadEntry(0), 0);

    const XmlObject dump(dvmGetScanChainBytesXml());
    EXPECT_EQ(dump.GetAttribute("caption"), "Scan Chain Byte");
    EXPECT_EQ(dump.GetAttribute("techDetail"), "1");
    EXPECT_EQ(ChildNames(dump), (std::vector<std::string>{"scanChain0", "scanChain1", "scanChain2", "scanChain3",
                                                          "scanChain4", "scanChain5", "scanChain6", "scanChain7"}));
    const XmlObject* second = dump.SelectFirst("structure[@name='scanChain1']");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetAttribute("caption"), "Scan Chain Byte 1");
    EXPECT_EQ(second->GetProperty("bit7"), "1");  // entry 1 holds 0x80
    EXPECT_EQ(second->GetProperty("bit0"), "0");
    EXPECT_FALSE(std::ifstream("scanchaindebug.txt").good());
}

TEST(ScanChain, chain_SlotNumbersComeFromTheSummary)
{
    EXPECT_EQ(dvmGetPciSlotNumberFromSummary(5, 0, 0), 4);
    EXPECT_EQ(dvmGetPciSlotNumberFromSummary(5, 0, 1), 0);
}

TEST(ScanChain, wrongindex_AWrongIndexIsReadTwiceMoreThenUsed)
{
    std::remove("scanchaindebug.txt");
    int sleeps = 0;
    // The lambda captures nothing, so it reaches the local count through a static pointer.
    static int* counter = &sleeps;
    SetSleepFunction([](std::int16_t) { ++*counter; });
    const XmlObject dump(dvmGetScanChainBytesXml());
    const auto names = ChildNames(dump);
    ASSERT_EQ(names.size(), 8u);
    // The device answers index 1 when asked for 0, and the child is named after the index
    // returned, so scanChain1 appears twice and scanChain0 not at all.
    EXPECT_EQ(names[0], "scanChain1");  // three wrong answers: the last one is used
    EXPECT_EQ(names[1], "scanChain1");
    EXPECT_EQ(names[2], "scanChain2");
    EXPECT_EQ(sleeps, 1);
    std::ifstream debug("scanchaindebug.txt");
    std::stringstream text;
    text << debug.rdbuf();
    // Three reads leave two lines: one for the first wrong answer and one for the first retry. The
    // third answer is taken without a line.
    EXPECT_EQ(text.str(),
              "scanchain: index returned (1) not equal to index requested (0) value = 101\n"
              "scanchain: retry index returned (1) not equal to index requested (0) value = 101\n");
}

TEST(ScanChain, none_WithoutTheDeviceTheDumpSaysSo)
{
    ScanChainDevice chain;
    chain.Init();
    EXPECT_EQ(chain.GetOffset(), ScanChainDevice::kNotFound);
    const XmlObject dump(dvmGetScanChainBytesXml());
    EXPECT_EQ(dump.GetAttribute("name"), "scanChain");
    EXPECT_EQ(dump.GetAttribute("caption"), "Scan Chain DNE");
    // Equal iterators mean the element has no children.
    EXPECT_EQ(dump.ChildrenBegin(), dump.ChildrenEnd());
}

}  // namespace
