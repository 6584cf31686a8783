/*
 * Puts simulated machines in place for the health tests and records what the tested code does with
 * them. A text description, usually an SMBIOS table followed by a health driver block, becomes the
 * current machine in Install, which also starts the journal in the test's temporary directory.
 * Pauses and debug output are caught through process-wide hooks, and request blocks through a
 * device wrapper that passes each request on.
 */
#include "healthmachine.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"
#include "common/hwaccess/datarepository.h"
#include "common/system/systemidentity.h"
#include "interfaces/packedblock.h"
#include "standins/sim/processmachine.h"
#include "support/buildlibraries.h"

namespace {

// The sleep hook is a plain function with no fixture to write to, so the list is static. Tests in
// one process share it, which is why the fixture's constructor empties it.
std::vector<int>& SleepLog()
{
    static std::vector<int> log;
    return log;
}

void RecordSleep(std::int16_t ms)
{
    SleepLog().push_back(ms);
}

std::string ByteLine(uint64_t address, const std::vector<uint8_t>& bytes)
{
    std::string line = "memory-bytes " + MachineTrace::Hex(address);
    // Holds a blank, two hex digits and the terminator, exactly four characters; the byte 5
    // becomes " 05".
    char pair[4];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, " %02x", b);
        line += pair;
    }
    return line + "\n";
}

// There is one saved setting, so captures cannot be nested: a second start would overwrite it.
bool logWas = false;

}  // namespace

void StartLogCapture()
{
    logWas = ExchangeDebugEnabled(1);
    ::testing::internal::CaptureStderr();
}

std::string StopLogCapture()
{
    std::string text = ::testing::internal::GetCapturedStderr();
    SetDebugEnabled(logWas);
    return text;
}

std::string SmbiosWithMachineId(const std::string& serverId)
{
    constexpr uint64_t kArea = 0xf0000, kTable = 0xf0020;
    // A type 195 structure of 5 bytes with handle 0; its last byte refers to string 1, the server
    // id appended next.
    std::vector<uint8_t> table = {195, 5, 0, 0, 1};
    table.insert(table.end(), serverId.begin(), serverId.end());
    // Two zeros end the string and the string set, then comes the type 127 end structure with its
    // own two zeros. With the 13 characters that UseMachine passes, the table has 5 + 13 + 8 = 26
    // bytes.
    table.insert(table.end(), {0, 0, 127, 4, 1, 0, 0, 0});
    std::vector<uint8_t> entry(0x1f, 0);
    std::copy_n("_SM_", 4, entry.begin());
    entry[5] = 0x1f;
    entry[6] = 2;
    entry[7] = 4;
    std::copy_n("_DMI_", 5, entry.begin() + 0x10);
    // Offsets 0x16, 0x18 and 0x1c take the table's length, its address and the number of
    // structures. A structure added above has to raise that last number, now 2.
    StoreLittleEndian<uint16_t>(entry.data() + 0x16, static_cast<uint16_t>(table.size()));
    StoreLittleEndian<uint32_t>(entry.data() + 0x18, static_cast<uint32_t>(kTable));
    StoreLittleEndian<uint16_t>(entry.data() + 0x1c, 2);
    return "memory 0xf0000 0x10000\n" + ByteLine(kArea, entry) + ByteLine(kTable, table);
}

// The comma expression empties the list before RecordSleep is installed.
HealthTest::HealthTest() : sleeps_((SleepLog().clear(), &RecordSleep)) {}

void HealthTest::SetUp()
{
    char pattern[] = "/tmp/pcitest-health-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(directory_);
}

void HealthTest::TearDown()
{
    // The machine traces into the directory, so it goes first; the process then leaves the
    // directory before it is removed.
    machine_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(directory_);
}

std::shared_ptr<SimMachine> HealthTest::Install(const std::string& text)
{
    auto machine = DescribedMachine(text);
    machine->SetTrace(directory_ + "/journal.txt");
    machine_.reset();
    machine_.emplace(machine);
    // The SMBIOS document is built once, looking for the drivers as it goes; the journal
    // then starts empty for what the test does.
    dvmIsMachineIdUnknown();
    // The temporary stream truncates the file and closes at once, so a second machine in the same
    // test also starts with an empty journal.
    std::ofstream(directory_ + "/journal.txt", std::ios::trunc);
    return machine;
}

std::shared_ptr<SimMachine> HealthTest::UseMachine(const std::string& healthLines, const std::string& extra)
{
    // The break before "end" lets callers leave it off their last line. Extra lines come after the
    // block and may hold blocks of their own.
    return Install(SmbiosWithMachineId("$0SYS0000A2B3") + "health-driver\n" + healthLines + "\nend\n" + extra);
}

std::shared_ptr<SimMachine> HealthTest::UseMachineWithoutId(const std::string& healthLines)
{
    return Install("health-driver\n" + healthLines + "\nend\n");
}

std::shared_ptr<SimMachine> HealthTest::UseMachineWithoutDriver(const std::string& extra)
{
    return Install(SmbiosWithMachineId("$0SYS0000A2B3") + extra);
}

void HealthTest::ShareWithLibraries(const std::shared_ptr<SimMachine>& machine)
{
    LoadFromBuild({"lib/libkestu_dl.so", "lib/libimbapi.so"});
    ASSERT_EQ(ShareProcessMachine(nullptr), machine) << "the machine is not the one in place";
}

void HealthTest::WriteFile(const std::string& name, const std::string& content) const
{
    std::ofstream(directory_ + "/" + name) << content;
}

std::vector<std::string> HealthTest::Journal(const std::string& prefix) const
{
    std::ifstream in(directory_ + "/journal.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // With position 0, rfind can match only at the start of the line; an empty prefix matches
        // every line.
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

std::vector<int> HealthTest::Sleeps()
{
    return SleepLog();
}

namespace {

class RecordingDevice : public OsDevice {
public:
    RecordingDevice(OsDevice* inner, RecordingFacade& facade) : inner_(inner), facade_(facade) {}
    using OsDevice::submitRequest;
    bool submitRequest(uint8_t* request, std::size_t size, uint32_t* actualSize) override
    {
        // The request is copied before the call because the answer comes back in the same buffer.
        // Failed requests are recorded as well.
        RecordingFacade::Sent sent{std::vector<uint8_t>(request, request + size), {}};
        bool ok = inner_->submitRequest(request, size, actualSize);
        sent.after.assign(request, request + size);
        facade_.sent.push_back(std::move(sent));
        return ok;
    }
    OsDevice* inner_;

private:
    RecordingFacade& facade_;
};

}  // namespace

uint32_t RecordingFacade::Sent::kind() const
{
    return field(0);
}

uint32_t RecordingFacade::Sent::field(std::size_t offset) const
{
    // Returns 0 when the four bytes do not fit: in an 8-byte request offset 4 is read and offset 5
    // gives 0.
    return offset + 4 <= before.size() ? LoadLittleEndian<uint32_t>(before.data() + offset) : 0;
}

RecordingFacade& RecordingFacade::Install()
{
    auto* facade = new RecordingFacade;  // deleted with the test's first-use state
    GetDataRepository()->Set("healthDriverFacade", static_cast<HealthDriverFacade*>(facade));
    return *facade;
}

OsDevice* RecordingFacade::openDevice(uint32_t kind)
{
    // Noted before the open, so a kind whose device could not be opened is listed too.
    openedKinds.push_back(kind);
    OsDevice* inner = WindowsHealthDriverFacadeImpl::openDevice(kind);
    return inner == nullptr ? nullptr : new RecordingDevice(inner, *this);
}

void RecordingFacade::closeDevice(OsDevice* device)
{
    auto* recording = dynamic_cast<RecordingDevice*>(device);
    // Covers a null pointer as well as a device that was never wrapped, since the cast gives null
    // for both.
    if (recording == nullptr)
        return WindowsHealthDriverFacadeImpl::closeDevice(device);
    // The wrapper does not own the inner device, so it is closed through the base class before the
    // wrapper that points to it is deleted.
    WindowsHealthDriverFacadeImpl::closeDevice(recording->inner_);
    delete recording;
}
