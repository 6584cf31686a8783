/*
 * Checks that the environment decides which machine the process talks to. A described machine has
 * to answer configuration reads and registry lookups and write each device access to a journal; a
 * description that cannot be loaded has to end in an exception. Each test sets its variables
 * inside a fresh process, before the first hardware access.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/hwaccess/pciconfig.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/platform/systemregistry.h"
#include "recordedmachine.h"

namespace {

std::vector<std::string> Lines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The process's own backend, chosen by the environment as a host would see it.
TEST(MachineSelectionTest, TheNamedMachineAnswersAndItsJournalShowsEachAccess)
{
    // A writable array is needed because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/pcitest-select-XXXXXX";
    const std::string root = mkdtemp(dir);
    {
        std::ofstream(root + "/m.machine")
            << "pci-dump\n00:1f.0 ISA bridge\n00: 86 80 16 29 07 00 10 02 02 00 01 06 00 00 80 00\nend\n"
               "registry-key \"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinPe\"\n";
    }
    InFreshProcess([&] {
        setenv("JEXADIAGS_MACHINE", (root + "/m.machine").c_str(), 1);
        setenv("JEXADIAGS_MACHINE_TRACE", (root + "/trace").c_str(), 1);
        // Word 1 is made of bytes 2 and 3 of the dump, 16 29, which read low byte first give
        // 0x2916. The journal below shows that four bytes from offset 0 were fetched for it.
        EXPECT_EQ(dvmGetPciConfigWORD(0, 0x1f, 0, 1), 0x2916);
        EXPECT_FALSE(dvmIsHealthDriverPresent());
        EXPECT_EQ(Lines(root + "/trace"),
                  (std::vector<std::string>{"open /dev/jexadvmkd ok", "config-read 0000:00:1f.0 0x0 4 = 86 80 16 29",
                                            "open /dev/TkrHlth error 2"}));
        // The description spells the key in mixed case, so this also shows that key names ignore
        // case.
        EXPECT_TRUE(CurrentSystemRegistry()->OpenKey("software\\microsoft\\windows nt\\currentversion\\winpe"));
        EXPECT_EQ(dvmIsWinPE(), 1);
    });
    std::filesystem::remove_all(root);
}

TEST(MachineSelectionTest, ADescriptionThatDoesNotLoadOpensNoDevice)
{
    InFreshProcess([] {
        setenv("JEXADIAGS_MACHINE", "/nonexistent/m.machine", 1);
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(dvmGetPciConfigDWORD(0, 0, 0, 0), std::domain_error);
        // Ends the capture before the checks, so that their own failure messages reach the
        // terminal.
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("cannot open machine description '/nonexistent/m.machine'"), std::string::npos) << said;
        EXPECT_NE(said.find("/dev/jexadvmkd not opened"), std::string::npos) << said;
    });
}

}  // namespace
