/*
 * Answers health queries by packing each one into a HealthRequest, submitting it to the health
 * driver through a device and unpacking the reply. Single requests mostly go through AskOrLog, the
 * resilient-memory group shares ResMemQuery, and calls whose reply lies in the device's own area
 * hold the device open themselves. Apart from waitForHealthInit, the public functions check
 * dvmIsHealthAvailable before they open a device. Results go to areas the caller supplies, which
 * must be large enough for the table or length asked for.
 */
#include "common/health/healthdataqueries.h"

#include <array>
#include <cstring>
#include <optional>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"
#include "common/health/healthdriverfacadeimpl.h"
#include "common/health/healthgateway.h"
#include "interfaces/healthrequests.h"

namespace {

using Device = HealthDriverFacadeImpl;

constexpr std::uint32_t kIndicatorType = 1501;
constexpr std::uint32_t kType1503 = 1503;
constexpr std::uint32_t kRvcConfigurationType = 1700;
constexpr std::uint32_t kResMemStatusType = 1701;
constexpr std::uint32_t kResMem1702Type = 1702;
constexpr std::uint32_t kCartStatusType = 1705;
constexpr std::uint32_t kSpdInfoType = 1706;
constexpr std::uint32_t kDimmStatusType = 1707;
constexpr std::uint32_t kResidentStatusType = 1711;
constexpr std::uint32_t kInitStatusType = 7000;
constexpr std::size_t kLedBlockSize = 40;
constexpr std::size_t kResidentStatusSize = 6;
constexpr std::size_t k1702Size = 152;
// A write form of data type 1504: any non-zero length, the value in its low byte.
constexpr std::uint32_t kLedSpdWrite = 0x100;
// With both passes used up and a ten-second pause after every attempt, the wait lasts about 2 * 4
// * 10 = 80 seconds.
constexpr int kInitPasses = 2, kInitAttempts = 4;
constexpr std::int16_t kShortPauseMs = 10;
constexpr std::uint32_t kInitPauseSeconds = 10;

// Reads four bytes starting at `at`, lowest byte first: 02 01 00 00 gives 0x102.
std::uint32_t Word(const std::uint8_t* bytes, std::size_t at)
{
    return LoadLittleEndian<std::uint32_t>(bytes + at);
}

// The SPD and LED requests carry their selectors in index; the answer comes back there.
HealthRequest LedSpdRequest(std::uint32_t index, std::uint32_t subIndex, std::uint32_t length, void* buffer)
{
    return DataTableRequest(kLedSpdTable, index, subIndex, length, buffer);
}

// Packs four selector bytes into two words, each with one byte in the upper half and one in the
// lower. Bytes {5, 1, 2, 3} give index 0x20003 and subIndex 0x10005.
HealthRequest SpdRequest(const std::uint8_t* b, std::uint32_t length, void* buffer)
{
    return LedSpdRequest((std::uint32_t{b[2]} << 16) + b[3], (std::uint32_t{b[1]} << 16) + b[0], length, buffer);
}

// The first group's way: a missing facade or device is logged with `line`; false.
bool AskOrLog(HealthRequest& request, const char* line, std::uint32_t kind = Device::kDataDevice)
{
    // Only NoDevice is logged. A request the driver does not answer also gives false, but
    // silently, so a caller that needs to tell the two apart has to call AskHealthDriver itself.
    HealthOutcome outcome = AskHealthDriver(HealthFacadeImpl(), kind, request);
    if (outcome == HealthOutcome::NoDevice)
        LogMessage("%s", line);
    return outcome == HealthOutcome::Answered;
}

// The resilient-memory group: the facade, a device, and a log line per request that
// the driver does not answer.
class ResMemQuery {
public:
    // A missing facade is logged here, once; Open then returns false without a further line.
    explicit ResMemQuery(const char* name) : name_(name), facade_(HealthFacadeImpl())
    {
        if (facade_ == nullptr)
            LogMessage("Unable to open driver...%s\n", name_);
    }
    // Must return true before Ask is called, since Ask uses device_ unchecked. The optional delays
    // opening the device until a facade is known to exist.
    bool Open()
    {
        if (facade_ != nullptr)
            device_.emplace(facade_, Device::kDataDevice);
        return device_ && *device_;
    }
    // Can be called repeatedly on the one open device. `line` is used only in the log text, to
    // tell the requests of one query apart.
    bool Ask(std::uint32_t type, std::uint32_t index, std::uint32_t subIndex, std::uint32_t length, void* buffer,
             int line)
    {
        HealthRequest request = DataTableRequest(type, index, subIndex, length, buffer);
        if (device_->Submit(request))
            return true;
        LogMessage("Bad ioctl call - Not supported!...%s line %d\n", name_, line);
        return false;
    }

private:
    const char* name_;
    HealthDriverFacadeImpl* facade_;
    std::optional<HealthDevice> device_;
};

// One request of the group into the caller's area.
bool ResMemRead(const char* name, std::uint32_t type, std::uint32_t index, std::uint32_t subIndex, std::uint32_t length,
                std::uint8_t* destination, int line)
{
    // Both checks come before the query is built, so a null destination reaches neither the log
    // nor the driver.
    if (!dvmIsHealthAvailable() || destination == nullptr)
        return false;
    ResMemQuery query(name);
    // The driver's reply goes straight into the caller's area, which must hold `length` bytes.
    // Open has to stay on the left of && because Ask relies on it.
    return query.Open() && query.Ask(type, index, subIndex, length, destination, line);
}

void LogBytes(const std::uint8_t* bytes, std::size_t count)
{
    // The cast through int8_t sign-extends, so bytes from 0x80 up print as eight digits: 0x7f
    // prints as 0x7f, but 0xff prints as 0xffffffff.
    for (std::size_t i = 0; i < count; ++i)
        LogMessage("0x%x ", static_cast<int>(static_cast<std::int8_t>(bytes[i])));
    LogMessage("\n");
}

// Reads a small table into a zero buffer and answers whether byte `at` is non-zero;
// a failed request leaves the buffer zero.
template <std::size_t N>
bool TestDataType(std::uint32_t type, std::size_t at)
{
    if (!dvmIsHealthAvailable())
        return false;
    std::array<std::uint8_t, N> reply{};
    LogBytes(reply.data(), reply.size());
    HealthRequest request = DataTableRequest(type, 0, 0, N, reply.data());
    // The result can be ignored because the buffer started at zero: without an answer, the test
    // below reads zero and gives false.
    AskOrLog(request, "unable to open driver\n");
    LogBytes(reply.data(), reply.size());
    return reply[at] != 0;
}

// One pass of the initialisation wait; `answer` as the attempts leave it.
void InitPass(HealthDriverFacadeImpl* facade, bool& answer)
{
    // If no device opens, `answer` keeps its value, and waitForHealthInit goes on to its next
    // pass.
    HealthDevice device(facade, Device::kDataDevice);
    if (!device)
        return;
    for (int attempt = 0; attempt < kInitAttempts; ++attempt) {
        // Zeroed afresh for each attempt, so that no byte of an earlier reply is mistaken for a
        // new one.
        std::array<std::uint8_t, 2> status{};
        HealthRequest request = DataTableRequest(kInitStatusType, 0, 0, status.size(), status.data());
        if (!device.Submit(request)) {
            LogMessage(
                "ioctl failed: either DT_HEALTHINITSTATUS is not supported or actual IOCTL submit failed, "
                "retrying and setting healthInitilized to TRUE... \n");
            // A failed submit counts as initialised, so a driver without this table does not hold
            // up the caller for good. The loop still tries again, and no later attempt sets
            // `answer` back to false.
            answer = true;
            SleepMs(kShortPauseMs);
        } else if (status[0] != 0 && status[1] != 0) {
            LogMessage("Health driver has finished initialization, continuing with discovery \n");
            answer = true;
            // Both bytes must be non-zero to end the pass early: {1, 1} returns, {1, 0} waits ten
            // seconds and {0, 1} waits ten milliseconds.
            return;
        } else if (status[0] != 0) {
            LogMessage("Health Driver has not finished init yet, retrying after 10 seconds... \n");
            HealthSleepSeconds(kInitPauseSeconds);
        } else {
            LogMessage("pubHealthInitStatus->ucDataAvailable not available, retrying after 10ms... \n");
            SleepMs(kShortPauseMs);
        }
    }
}

// The operation travels in the Type field, and the request goes to the kKind3Device device instead
// of the data device. Failures are not logged.
bool Kind3(std::uint32_t operation)
{
    if (!dvmIsHealthAvailable())
        return false;
    HealthRequest request;
    request.Set<HealthRequest::Kind>(3);
    request.Set<HealthRequest::Type>(operation);
    return AskHealthDriver(HealthFacadeImpl(), Device::kKind3Device, request) == HealthOutcome::Answered;
}

}  // namespace

// Returns 1 on success and 0 on failure. The reply is gathered in a local buffer first, so
// `destination` is written only after the driver has answered, and then with kSpdInfoSize bytes.
std::uint32_t dvmGetSPDInfo(std::uint32_t index, std::uint32_t subIndex, std::uint8_t* destination)
{
    if (!dvmIsHealthAvailable())
        return 0;
    std::array<std::uint8_t, kSpdInfoSize> reply{};
    HealthRequest request = DataTableRequest(kSpdInfoType, index, subIndex, reply.size(), reply.data());
    if (!AskOrLog(request, "unable to open driver...HealthDriverFacade::dvmGetSPDInfo\n"))
        return 0;
    std::memcpy(destination, reply.data(), reply.size());
    return 1;
}

std::uint32_t dvmSetSPDByte(const std::uint8_t* bytes)
{
    if (!dvmIsHealthAvailable())
        return 0;
    // The value to write is bytes[0], which also forms the low half of subIndex. With bytes[0]
    // equal to 5 the length is 0x105; the added 0x100 keeps the length non-zero, and so a write,
    // even for the value 0.
    HealthRequest request = SpdRequest(bytes, kLedSpdWrite | bytes[0], nullptr);
    return AskOrLog(request, "unable to open driver...HealthDriverFacade::dvmGetSPDInfo\n") ? 1 : 0;
}

// `bytes` carries four selector bytes in and the answer out. Since the answer replaces bytes[0], a
// caller that repeats the query must set that byte again.
std::uint32_t dvmGetSPDByte(std::uint8_t* bytes)
{
    if (!dvmIsHealthAvailable())
        return 0;
    // Length 0 makes this a read.
    HealthRequest request = SpdRequest(bytes, 0, bytes);
    if (!AskOrLog(request, "unable to open driver...HealthDriverFacade::dvmGetSPDInfo\n"))
        return 0;
    bytes[0] = static_cast<std::uint8_t>(request.Get<HealthRequest::Index>());
    return 1;
}

bool dvmGetHealthLEDStatus(std::uint8_t selector, std::uint8_t* status)
{
    if (!dvmIsHealthAvailable())
        return false;
    // Any non-zero selector picks subIndex 4, and zero picks 8.
    std::uint32_t subIndex = selector != 0 ? 4 : 8;
    PackedBlock<kLedBlockSize> block;
    // The block repeats the table and selectors of the request, but its Length field holds the
    // block's own 40 bytes while the request's length stays 0.
    block.Set<HealthTableRequest::Type>(kLedSpdTable);
    block.Set<HealthTableRequest::Length>(kLedBlockSize);
    block.Set<HealthTableRequest::Index>(6);
    block.Set<HealthTableRequest::SubIndex>(static_cast<std::uint8_t>(subIndex));
    // A status query reads: length 0 is the read form.
    HealthRequest request = LedSpdRequest(6, subIndex, 0, block.data());
    if (!AskOrLog(request, "unable to open driver...HealthDriverFacade::dvmGetHealthLEDStatus\n"))
        return false;
    *status = static_cast<std::uint8_t>(request.Get<HealthRequest::Index>());
    return true;
}

bool dvmGetSdrInfo(std::uint8_t* destination, std::uint8_t length)
{
    if (!dvmIsHealthAvailable())
        return false;
    // The device is opened here and kept as a local, so that it is still open when the reply is
    // copied out.
    HealthDevice device(HealthFacadeImpl(), Device::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver...HealthDriverFacade::dvmGetSdrInfo\n");
        return false;
    }
    HealthRequest request;
    request.Set<HealthRequest::Kind>(7);
    if (!device.Submit(request))
        return false;
    // The reply area is the device's, valid until it closes.
    std::memcpy(destination, request.BufferPointer(), length);
    return true;
}

bool dvmGetSdrExtension(const std::uint8_t* requestBytes, std::uint8_t requestLength, std::uint8_t* destination,
                        std::uint8_t destinationLength)
{
    if (!dvmIsHealthAvailable())
        return false;
    HealthDevice device(HealthFacadeImpl(), Device::kDataDevice);
    if (!device) {
        LogMessage("unable to open driver...HealthDriverFacade::dvmGetSdrExtension\n");
        return false;
    }
    // 255 bytes is the largest value requestLength can take, so the copy always fits. The driver
    // is given this copy and not the caller's const bytes.
    std::array<std::uint8_t, 255> sent{};
    std::memcpy(sent.data(), requestBytes, requestLength);
    HealthRequest request;
    request.Set<HealthRequest::Kind>(8);
    request.Set<HealthRequest::Length>(requestLength);
    request.SetBufferPointer(sent.data());
    if (!device.Submit(request))
        return false;
    // The pointer is fetched from the request again after Submit instead of using `sent`, so the
    // copy follows whatever address the request holds by then. This has to happen before the
    // device closes at the end of the function.
    std::memcpy(destination, request.BufferPointer(), destinationLength);
    return true;
}

bool dvmGetIndicatorInfo(std::uint8_t* destination, std::uint8_t length)
{
    LogMessage("Inside dvmGetIndicatorInfo()\n");
    if (!dvmIsHealthAvailable())
        return false;
    // Large enough for any `length`, which is both the size asked of the driver and the number of
    // bytes copied out. The caller's area stays untouched unless the driver answers.
    std::array<std::uint8_t, 255> reply{};
    HealthRequest request = DataTableRequest(kIndicatorType, 1, 0, length, reply.data());
    if (AskHealthDriver(HealthFacadeImpl(), Device::kDataDevice, request) != HealthOutcome::Answered)
        return false;
    LogMessage("Retrieving Basic Indicator data\n");
    std::memcpy(destination, reply.data(), length);
    return true;
}

// Asks for five bytes and tests the second: a reply starting 00 01 gives true, one starting 01 00
// gives false.
bool dvmTestDataType1501()
{
    return TestDataType<5>(kIndicatorType, 1);
}

// Here the first of three bytes decides.
bool dvmTestDataType1503()
{
    return TestDataType<3>(kType1503, 0);
}

bool dvmGetRvcConfiguration(std::uint8_t* destination)
{
    return ResMemRead("dvmGetRvcConfiguration", kRvcConfigurationType, 0, 0, kRvcConfigurationSize, destination, 4002);
}

bool dvmGetResMemStatus(std::uint8_t* destination)
{
    return ResMemRead("dvmGetResMemStatus", kResMemStatusType, 0, 0, kResMemStatusSize, destination, 2865);
}

// `first` and `second` are passed on unchecked as the request's index and subIndex.
bool dvmGetResMemDimmStatus(std::uint8_t* destination, std::uint8_t first, std::uint8_t second)
{
    return ResMemRead("dvmGetResMemDimmStatus", kDimmStatusType, first, second, kResMemDimmStatusSize, destination,
                      3028);
}

bool dvmGetResMemCartStatus(std::uint8_t* destination, std::uint8_t cartridge)
{
    if (!dvmIsHealthAvailable() || destination == nullptr)
        return false;
    // Both requests below share this query and its device. The configuration has to come first,
    // because it supplies the count that limits `cartridge`.
    ResMemQuery query("dvmGetResMemCartStatus");
    if (!query.Open())
        return false;
    std::array<std::uint8_t, kRvcConfigurationSize> configuration{};
    if (!query.Ask(kRvcConfigurationType, 0, 0, configuration.size(), configuration.data(), 2935))
        return false;
    // The cartridge count is the second word of the configuration, at byte 4;
    // dvmGetResMemDimmStatusEx reads it from the same place.
    std::uint32_t cartridges = Word(configuration.data(), 4);
    LogMessage("Max number of cartridges: %lu\n", static_cast<unsigned long>(cartridges));
    if (cartridge > cartridges)
        return false;
    return query.Ask(kCartStatusType, cartridge, 0, kResMemCartStatusSize, destination, 2963);
}

// The result is true only when the first request finds its status bit set; the other requests can
// fill the outputs while the result stays false. An output that no branch reaches keeps the
// caller's value, so callers should initialise all three.
bool dvmGetResMemDimmStatusEx(std::int32_t* cartridges, std::int32_t* modules, std::int32_t* flag)
{
    if (!dvmIsHealthAvailable())
        return false;
    std::array<std::uint8_t, kResidentStatusSize> status{};
    std::array<std::uint8_t, kRvcConfigurationSize> configuration{};
    std::array<std::uint8_t, k1702Size> table1702{};
    ResMemQuery query("dvmGetResMemDimmStatus");
    if (!query.Open())
        return false;
    bool result = false;
    // Tests bit 1 of the last status byte: 0x06 passes, 0x05 does not.
    if (query.Ask(kResidentStatusType, 0, 0, status.size(), status.data(), 3100) && (status[5] & 2) != 0) {
        *flag = 0;
        result = true;
    }
    // Both counts are written together or not at all: a failed request or a zero first word leaves
    // them as they were.
    if (query.Ask(kRvcConfigurationType, 0, 0, configuration.size(), configuration.data(), 3124) &&
        Word(configuration.data(), 0) != 0) {
        *modules = static_cast<std::int32_t>(Word(configuration.data(), 0));
        *cartridges = static_cast<std::int32_t>(Word(configuration.data(), 4));
    }
    // Also runs when the first request failed, because status is then still zero. It is skipped
    // once the bit was found set, so the flag of 0 set above stands.
    if ((status[5] & 2) == 0 && query.Ask(kResMem1702Type, 0xFFFFFFFF, 0, table1702.size(), table1702.data(), 3161)) {
        if (Word(table1702.data(), 0) == 0 && Word(table1702.data(), 4) > 0) {
            *flag = -1;
            // Reads the caller's variable, which may hold the count just stored or, if that
            // request gave nothing, the value passed in. A count of 1 becomes 0 here; 2 stays 2.
            if (*cartridges == 1)
                *cartridges = 0;
        } else {
            *flag = 0;
        }
    }
    return result;
}

// True comes back in two cases: the health driver is not available, or it answered with a non-zero
// first byte. A missing facade, a missing device and an unanswered request all give false.
bool dvmIsResidentMemoryAvailable()
{
    if (!dvmIsHealthAvailable()) {
        LogMessage("dvmIsResidentMemoryAvailable: the health driver is not available\n");
        return true;
    }
    HealthDriverFacadeImpl* facade = HealthFacadeImpl();
    if (facade == nullptr) {
        LogMessage("dvmIsResidentMemoryAvailable: HealthDriverFacade failed to open\n");
        return false;
    }
    std::array<std::uint8_t, kResidentStatusSize> status{};
    HealthRequest request = DataTableRequest(kResidentStatusType, 0, 0, status.size(), status.data());
    // The outcomes are handled one by one so that a device that did not open and a request that
    // was not answered leave different log lines.
    switch (AskHealthDriver(facade, Device::kDataDevice, request)) {
    case HealthOutcome::NoDevice:
        LogMessage("dvmIsResidentMemoryAvailable: OsDevice failed to open\n");
        return false;
    case HealthOutcome::NoAnswer:
        LogMessage("dvmIsResidentMemoryAvailable: submitIoctl failed\n");
        return false;
    case HealthOutcome::Answered:
        break;
    }
    // Any non-zero value passes, not just the 1 named in the log text.
    if (status[0] == 0)
        return false;
    LogMessage("dvmIsResidentMemoryAvailable: ucDataAvailable == 1\n");
    return true;
}

// Blocks the calling thread while it polls. It goes by the facade alone and does not check
// dvmIsHealthAvailable.
bool waitForHealthInit()
{
    HealthDriverFacadeImpl* facade = HealthFacadeImpl();
    if (facade == nullptr)
        return false;
    bool answer = false;
    // The second pass, with a newly opened device, runs only if the first left `answer` false,
    // either for want of a device or because every attempt found the driver unfinished.
    for (int pass = 0; pass < kInitPasses && !answer; ++pass)
        InitPass(facade, answer);
    return answer;
}

// The argument is ignored; the request always carries operation 0.
bool dvmHealthKind3Op0(void*)
{
    return Kind3(0);
}

// As above with operation 1; the argument has no effect on the request.
bool dvmHealthKind3Op1(std::uint32_t)
{
    return Kind3(1);
}

// The flag travels in the Type field as 1 or 0. Unlike the kind 3 requests, this one goes to the
// data device, AskOrLog's default, and a missing device is logged.
bool dvmHealthKind4Control(bool flag)
{
    if (!dvmIsHealthAvailable())
        return false;
    HealthRequest request;
    request.Set<HealthRequest::Kind>(4);
    request.Set<HealthRequest::Type>(flag ? 1 : 0);
    return AskOrLog(request, "unable to open driver\n");
}
