/*
 * Carries one request and its reply between this process and the management processor over a
 * short-lived channel of the channel library. GuardedExchange sets the order: take the
 * cross-process semaphore, OpenChannel, SendPhase, ReceivePhase, CloseChannel. The phases share
 * channel_, which SendPhase may replace with a fresh handle, so an exchange needs OpenChannel to
 * have succeeded first. ExchangeHold also publishes a deadline through a thread-local pointer, and
 * the pauses in the nested calls consult it, so retry loops give up once the time is spent. The
 * default constructor uses the same machinery to probe the channel and then to judge the firmware
 * version.
 */
#include "common/management/tavrininterface.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/management/tkrcilibrary.h"
#include "common/platform/waitclock.h"
#include "common/platform/windowsnamedsemaphore.h"

namespace {

constexpr const char* kSemaphore = "bmu_worp_semaphore";
constexpr unsigned kSemaphoreSeconds = 300;

TkrciLibrary& Library()
{
    return InterfaceTkrciLibrary();
}

// The pauses of the channel discipline, bounded by the exchange's deadline.
class Pacer {
public:
    Pacer() : deadline_(CurrentWaitClock().NowMs() + TavrinInterface::kExchangeBudgetMs) {}
    // False (without pausing) once the pause would end after the deadline.
    bool Pause(std::uint32_t ms)
    {
        WaitClock& clock = CurrentWaitClock();
        // A pause ending exactly on the deadline is still taken. With 1500 ms left, Pause(2000)
        // returns false at once while Pause(100) sleeps and returns true.
        if (clock.NowMs() + ms > deadline_)
            return false;
        clock.Pause(ms);
        return true;
    }

private:
    std::uint64_t deadline_;
};

// Null while no ExchangeHold lives on this thread. Being thread-local, it keeps one thread's
// deadline from cutting short the pauses of another.
thread_local Pacer* t_pacer = nullptr;

// The semaphore and the deadline of one probe or exchange.
class ExchangeHold {
public:
    // previous_ is initialised before the body overwrites t_pacer, so a nested hold can give the
    // outer deadline back when it ends.
    ExchangeHold() : semaphore_(kSemaphore, kSemaphoreSeconds, true), previous_(t_pacer) { t_pacer = &pacer_; }
    ~ExchangeHold() { t_pacer = previous_; }
    ExchangeHold(const ExchangeHold&) = delete;
    ExchangeHold& operator=(const ExchangeHold&) = delete;

private:
    // Declared before pacer_ and so constructed first: the time spent waiting for the semaphore is
    // not charged to the exchange's budget.
    WindowsNamedSemaphore semaphore_;
    Pacer pacer_;
    Pacer* previous_;
};

// A pause of the discipline; false once the exchange's time is spent.
bool Pause(std::uint32_t ms)
{
    // Without a hold, as when the destructor closes a channel, the pause is taken in full and
    // reports true.
    if (t_pacer != nullptr)
        return t_pacer->Pause(ms);
    CurrentWaitClock().Pause(ms);
    return true;
}

}  // namespace

TavrinInterface::TavrinInterface()
{
    // The version is asked for only after the probe has succeeded; otherwise ioBitsAccess_ keeps
    // its false default.
    if (checkbmudriver() && TestIOBitsAccess())
        ioBitsAccess_ = true;
}

TavrinInterface::TavrinInterface(std::uint16_t initValue) : initValue_(initValue) {}

// The channel handle is left out and starts null in the copy, so two objects never close the same
// channel.
TavrinInterface::TavrinInterface(const TavrinInterface& other)
    : initValue_(other.initValue_), ioBitsAccess_(other.ioBitsAccess_), firmwareMajor_(other.firmwareMajor_),
      firmwareMinor_(other.firmwareMinor_), hardwareGeneration_(other.hardwareGeneration_)
{}

TavrinInterface& TavrinInterface::operator=(const TavrinInterface& other)
{
    if (this != &other) {
        // This object's own channel is closed before it takes the other's values; the other's
        // channel stays with the other.
        CloseChannel();
        initValue_ = other.initValue_;
        ioBitsAccess_ = other.ioBitsAccess_;
        firmwareMajor_ = other.firmwareMajor_;
        firmwareMinor_ = other.firmwareMinor_;
        hardwareGeneration_ = other.hardwareGeneration_;
    }
    return *this;
}

TavrinInterface::~TavrinInterface()
{
    CloseChannel();
}

bool TavrinInterface::LoadTkrciLib()
{
    return Library().Load();
}

bool TavrinInterface::checkbmudriver()
{
    ExchangeHold hold;
    if (!LoadTkrciLib())
        return false;
    LogMessage("  In TavrinInterface::checkbmudriver, LoadTkrciLib() passed!\n");
    const std::uint32_t initialized = Library().Initialize();
    Pause(5);
    if (initialized != 0) {
        LogMessage("  In TavrinInterface::checkbmudriver, TkrCiInitialize() error: %d\n", initialized);
        return false;
    }
    std::uint32_t wait = 5000;
    std::uint32_t status = 1;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        // The probe uses a local handle and closes it on success, so channel_ is not touched and
        // nothing is left open.
        TkrCiHandle probe = nullptr;
        status = Library().Create(probe, &wait);
        if (status == 0) {
            LogMessage("  In TavrinInterface::checkbmudriver, TkrCiCreate() passed!\n");
            Pause(5);
            Library().Close(probe);
            Pause(100);
            return true;
        }
        // A refused pause ends the attempts early, and the last TkrCiCreate status is then logged
        // as the error.
        if (!Pause(100))
            break;
        LogMessage("  In TavrinInterface::checkbmudriver, TkrCiCreate() failed, retrying %d\n", attempt);
        if (!Pause(2000))
            break;
    }
    LogMessage("  In TavrinInterface::checkbmudriver, TkrCiCreate() error: %d\n", status);
    return false;
}

bool TavrinInterface::TestIOBitsAccess()
{
    std::uint32_t major = 0, minor = 0, generation = 0, word = 0;
    std::uint8_t application = 0, boardClass = 0;
    try {
        getBMU_Version(major, minor, application, boardClass, generation, word);
    } catch (const std::exception&) {
        // A version that cannot be read counts as no I/O-bits access rather than failing the
        // constructor.
        return false;
    }
    // On generation 2, firmware 1.30 and 2.0 pass while 1.29 does not; generation 3 passes with
    // any version and generation 1 with none.
    return generation > 2 || (generation == 2 && (major >= 2 || (major == 1 && minor >= 30)));
}

std::uint32_t TavrinInterface::OpenChannel()
{
    std::uint32_t status = Library().Initialize();
    Pause(1);
    // Up to five further calls, six in all. Initialisation must succeed before a channel is asked
    // for.
    for (int retry = 0; status != 0 && retry < 5; ++retry) {
        status = Library().Initialize();
        Pause(5);
    }
    if (status != 0) {
        LogMessage("  In TavrinInterface::OpenChannel, TkrCiInitialize failed!/n");
        return status;
    }
    std::uint32_t wait = 10;
    TkrCiHandle created = nullptr;
    status = Library().Create(created, &wait);
    LogMessage("**** TkrCiCreate Handle Inside TavrinInterface::OpenChannel Attempt1: %p\n", created);
    Pause(1);
    for (int retry = 0; status != 0 && retry < 5; ++retry) {
        if (!Pause(2000))
            break;
        status = Library().Create(created, &wait);
        LogMessage("**** TkrCiCreate Handle Inside TavrinInterface::OpenChannel Attempt2: %p\n", created);
        Pause(1);
    }
    if (status != 0) {
        LogMessage("  In TavrinInterface::OpenChannel, TkrCiCreate failed! status:%x waitTime:%u/n", status, wait);
        return status;
    }
    Pause(3);
    // Stored only on success. The old value is overwritten without being closed, so callers open
    // only while no channel is held.
    channel_ = created;
    return 0;
}

std::uint32_t TavrinInterface::CloseChannel()
{
    LogMessage("**** TkrCiClose Handle Inside TavrinInterface::CloseChannel: %p\n", channel_);
    if (channel_ == nullptr)
        return 0;
    const std::uint32_t status = Library().Close(channel_);
    // Cleared even when the close reports an error, so a second call returns 0 without closing the
    // handle again.
    channel_ = nullptr;
    Pause(3);
    return status;
}

std::uint32_t TavrinInterface::SendPhase(const std::uint8_t* request, std::uint32_t length)
{
    std::uint32_t status = 1;
    // Counted over the whole phase, not per send: four failed creations after the first send and
    // six after the second reach the limit of ten.
    std::uint32_t creationFailures = 0;
    for (int attempt = 0; attempt < 15; ++attempt) {
        const std::uint32_t sent = Library().Send(channel_, request, length, status);
        LogMessage("  numByteSend = %u\n", sent);
        // A full queue goes straight back to the caller without a resend; the channel stays open
        // and GuardedExchange closes it.
        if (status == 0 || status == tkrci::kSendQueueFull)
            return status;
        LogMessage("**** TkrCiClose Handle Inside TavrinInterface::SendPacket: %p\n", channel_);
        Library().Close(channel_);
        // Cleared at once, so that an early return below leaves CloseChannel no dead handle to
        // close again.
        channel_ = nullptr;
        if (!Pause(100))
            return kDeadlinePassed;
        for (;;) {
            std::uint32_t wait = 1000;
            TkrCiHandle created = nullptr;
            const std::uint32_t creation = Library().Create(created, &wait);
            LogMessage("**** TkrCiCreate Handle Inside TavrinInterface::SendPacket: %p\n", created);
            Pause(1);
            if (creation == 0) {
                channel_ = created;
                break;
            }
            if (++creationFailures >= 10)
                return creation;
            if (!Pause(2000))
                return kDeadlinePassed;
        }
    }
    // Fifteen sends failed, each on a fresh channel: nothing reached the processor.
    return kNothingSent;
}

std::uint32_t TavrinInterface::ReceivePhase(const std::uint8_t* request, std::uint8_t* reply, std::uint32_t replyLength)
{
    const std::uint16_t sequence = LoadLittleEndian<std::uint16_t>(request + kvap::Sequence::offset);
    const std::uint16_t command = LoadLittleEndian<std::uint16_t>(request + kvap::Command::offset);
    std::uint32_t status = 1;
    // Yields two results: the return value says whether a matching reply came, while status keeps
    // the library's result. False with status 0 means that a reply arrived but did not belong to
    // this request.
    auto receive = [&] {
        std::uint32_t wait = 1000;
        const std::uint32_t received = Library().Recv(channel_, reply, replyLength, status, &wait);
        LogMessage("  numByteReceive = %u\n", received);
        if (status != 0)
            return false;
        const std::uint16_t replySequence = LoadLittleEndian<std::uint16_t>(reply + kvap::Sequence::offset);
        const std::uint16_t replyCommand = LoadLittleEndian<std::uint16_t>(reply + kvap::Command::offset);
        LogMessage("    Send seq: 0x%02x, Recv seq: 0x%02x\n", sequence, replySequence);
        LogMessage("    Send command: 0x%02x, Recv command: 0x%02x\n", command, replyCommand);
        return kvap::LengthFits(reply, replyLength) &&
               kvap::AcceptsReply(kvap::ReplyRule::Interface, sequence, command, replySequence, replyCommand);
    };
    bool accepted = receive();
    // Only the first receive ends the phase on another library error; in the retries below any
    // error just uses up one try.
    if (status != 0 && status != tkrci::kReceiveQueueEmpty)
        return status;
    // Reached for an empty queue and also for a reply that was refused. Reading on lets a stale
    // reply be passed over until the matching one arrives.
    if (!accepted) {
        LogMessage("  Recv error was FIFOEMPTY, retrying recv... ");
        for (int retry = 1; retry <= 10 && !accepted; ++retry) {
            LogMessage(" %d", retry);
            if (!Pause(100))
                return kDeadlinePassed;
            accepted = receive();
        }
        LogMessage("\n");
        // Only the last try counts here. If it delivered a refused reply, status is 0 and
        // kNoAcceptedReply is returned below.
        if (status != 0) {
            LogMessage("  All recv retries failed - sending error! \n");
            return status;
        }
    }
    return accepted ? 0 : kNoAcceptedReply;
}

std::uint32_t TavrinInterface::Exchange(const std::uint8_t* request, std::uint32_t length, std::uint8_t* reply,
                                        std::uint32_t replyLength)
{
    LogMessage("In TavrinInterface::SendPacket() function \n");
    LogMessage("  Send command: 0x%02x \n", LoadLittleEndian<std::uint16_t>(request + kvap::Command::offset));
    const std::uint32_t sent = SendPhase(request, length);
    if (sent != 0)
        return sent;
    return ReceivePhase(request, reply, replyLength);
}

std::uint32_t TavrinInterface::GuardedExchange(const std::uint8_t* request, std::uint32_t length, std::uint8_t* reply,
                                               std::uint32_t replyLength)
{
    // Declared first, so the semaphore is released only after the channel has been closed on every
    // path below.
    ExchangeHold hold;
    std::uint32_t status = OpenChannel();
    if (status != 0) {
        LogMessage("OpenChannel() TkrCiCM: error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
        return status;
    }
    status = Exchange(request, length, reply, replyLength);
    if (status != 0) {
        LogMessage("SendCommand() TkrCiCM: error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
        // The close's own status is dropped here, so the caller sees why the exchange failed.
        CloseChannel();
        return status;
    }
    // The reply is already filled in by now, yet a failed close still makes the result nonzero.
    status = CloseChannel();
    Pause(5);
    if (status != 0)
        LogMessage("CloseChannel() TkrCiCM: error=%u, \"%s\".\n", status, GetStatusMessage(status).c_str());
    return status;
}

std::string TavrinInterface::GetStatusMessage(std::uint32_t status)
{
    return Library().StatusMessage(status);
}
