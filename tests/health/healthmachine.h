#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/foundation/systime.h"
#include "standins/sim/simmachine.h"
#include "support/firstusestate.h"
#include "support/scopedsetting.h"
#include "support/testmachine.h"

// The health tests' machines. Every test finds the availability answer, the facade, the
// run modes and the SMBIOS document undecided, and runs in a directory of its own that
// holds its sysconf.xml and diagconfig.xml.
class HealthTest : public ::testing::Test {
protected:
    HealthTest();
    void SetUp() override;
    void TearDown() override;

    // A server with the machine id 0xA2B3 in its SMBIOS table and a health driver whose
    // block holds `healthLines`; `extra` lines follow the block. Its journal is kept,
    // from after the SMBIOS document was built.
    std::shared_ptr<SimMachine> UseMachine(const std::string& healthLines, const std::string& extra = "");
    // The same description without the SMBIOS table (machine id unknown).
    std::shared_ptr<SimMachine> UseMachineWithoutId(const std::string& healthLines);
    // The server with its machine id but no health driver.
    std::shared_ptr<SimMachine> UseMachineWithoutDriver(const std::string& extra = "");
    // Loads the stand-in libraries (the sibling library's summaries and the IPMI driver
    // library among them), which see the process's one machine: `machine`, the one put
    // in place above.
    static void ShareWithLibraries(const std::shared_ptr<SimMachine>& machine);
    void WriteFile(const std::string& name, const std::string& content) const;
    // The journal lines so far that start with `prefix`.
    std::vector<std::string> Journal(const std::string& prefix = "") const;
    // The pauses asked of the injectable sleep, in milliseconds.
    static std::vector<int> Sleeps();

private:
    std::shared_ptr<SimMachine> Install(const std::string& text);
    FirstUseState firstUse_;
    ScopedSetting<&SetSleepFunction, SleepFunction> sleeps_;
    std::string directory_, previous_;
    std::optional<ScopedMachine> machine_;
};

// The description lines that place a minimal SMBIOS table with a server id record.
std::string SmbiosWithMachineId(const std::string& serverId);

// The debug log written between the two calls.
void StartLogCapture();
std::string StopLogCapture();

template <typename Body>
std::string CaptureHealthLog(Body body)
{
    StartLogCapture();
    body();
    return StopLogCapture();
}

#include "common/health/windowshealthdriverfacadeimpl.h"
#include "common/hwaccess/osdevice.h"

// A facade whose devices record every request block they carry (as it left the caller
// and as it came back), placed in the repository before anything asks for the facade.
class RecordingFacade : public WindowsHealthDriverFacadeImpl {
public:
    struct Sent {
        std::vector<uint8_t> before, after;
        uint32_t kind() const;
        uint32_t field(std::size_t offset) const;  // a 32-bit field as sent
    };
    static RecordingFacade& Install();
    OsDevice* openDevice(uint32_t kind) override;
    void closeDevice(OsDevice* device) override;
    std::vector<Sent> sent;
    std::vector<uint32_t> openedKinds;
};
