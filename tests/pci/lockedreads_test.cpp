// A factory discovery reads the per-system configuration again at every query; another
// process holding a lock on it stalls each command for one bounded wait at most.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/foundation/xmlobject.h"
#include "common/testframework/exports.h"
#include "hotplug_fixture.h"
#include "support/buildlibraries.h"
#include "testpaths.h"

namespace fs = std::filesystem;

namespace {

class LockedReads : public HotplugTest {
protected:
    // The pauses and the time one id command waits, on the fixture's clock.
    std::pair<std::uint64_t, std::uint64_t> IdWaits()
    {
        LoadFromBuild({"lib/libkestu_dl.so"});  // the sibling library id loads by name
        Component();
        const std::uint64_t pauses = clock.pauses, now = clock.now;
        const XmlObject reply(std::string(ExecuteXMLCommand("<id/>")));
        FreeLastExecuteXMLCommandResult();
        EXPECT_EQ(reply.GetName(), "idResult") << reply.ToString();
        return {clock.pauses - pauses, clock.now - now};
    }
};

// The held lock costs each command exactly one allowance (9 pauses, 9 s) beyond what
// the same command waits on a free file, however often the command reads the file;
// the next command has an allowance of its own. A shared lock, as a reader of another
// user would hold on a world-readable file, is enough to stall the exclusive lock a
// read takes.
TEST_F(LockedReads, AHeldConfigurationCostsEachCommandOneBoundedWait)
{
    UseMachineFile("expander.machine");
    fs::copy_file(TestSourceDir() + "/tests/machines/sysconf-a2b3.xml", dir / "sysconf.xml");
    const auto [freePauses, freeMs] = IdWaits();

    const int holder = open((dir / "sysconf.xml").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    for (int command = 1; command <= 2; ++command) {
        SCOPED_TRACE("command " + std::to_string(command));
        const auto [pauses, ms] = IdWaits();
        EXPECT_EQ(pauses, freePauses + 9);
        EXPECT_EQ(ms, freeMs + 9000);
    }
    close(holder);
}

}  // namespace
