// The controller's main channel: initialisation, the exchange with its passes and
// re-creations, and the I2C, power-PIC and EEPROM operations built on it.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/management/tavrincontroller.h"
#include "common/management/tkrcilibrary.h"
#include "common/platform/waitclock.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "interfaces/kvapguards.h"

namespace {

using namespace kvap;

TkrciLibrary& Library()
{
    return ControllerTkrciLibrary();
}

// These pauses have no deadline, unlike those of TavrinInterface: the retry counts alone limit how
// long an operation keeps the semaphore.
void Pause(std::uint32_t ms)
{
    CurrentWaitClock().Pause(ms);
}

// The cross-process semaphore of every controller operation.
class Hold {
public:
    // Operations declare their Hold before the ChannelScope. Destruction runs in reverse, so the
    // channel is closed before another process can take the semaphore.
    Hold() : semaphore_("bmu_worp_semaphore", 300, true) {}

private:
    WindowsNamedSemaphore semaphore_;
};

// The main channel is closed however the operation ends.
class ChannelScope {
public:
    // Made only after BmuInitialize has returned, since there is no new channel to close before
    // that.
    explicit ChannelScope(TavrinController& controller) : controller_(controller) {}
    // Harmless when Recreate has left no channel, because Close returns early on a null handle.
    ~ChannelScope() { controller_.Close(); }
    ChannelScope(const ChannelScope&) = delete;
    ChannelScope& operator=(const ChannelScope&) = delete;

private:
    TavrinController& controller_;
};

// The engine of a main-channel transaction: buses 4 to 6 sit behind engine 0.
std::uint8_t EngineOf(std::uint8_t bus)
{
    // Buses 4, 5 and 6 all give 0, while bus 3 gives 3 and bus 7 gives 7.
    return bus >= 4 && bus <= 6 ? 0 : bus;
}

// The write-completion poll's time limit.
constexpr std::uint64_t kPollLimitMs = 10000;
// Whichever of the two limits is reached first ends the poll.
constexpr int kMaxPolls = 1000;

}  // namespace

// The two pointers and the size belong together and are reset as one. BmuInitialize and BmuOpen do
// this too, so a caller's buffers must be set after them, as SendRawPacket does.
void TavrinController::UseOwnBuffers()
{
    requestPointer_ = request_.data();
    replyPointer_ = reply_.data();
    replyPointerSize_ = reply_.size();
}

// The request states its own length in its header. It is read through requestPointer_, so the same
// code serves request_ and a caller's raw packet.
std::uint16_t TavrinController::RequestSize() const
{
    return LoadLittleEndian<std::uint16_t>(requestPointer_ + Length::offset);
}

std::uint32_t TavrinController::ReplyStatus() const
{
    return LoadLittleEndian<std::uint32_t>(replyPointer_ + Status::offset);
}

bool TavrinController::IsPicChecksumValid(const std::uint8_t* reply) const
{
    // The two value bytes and the checksum byte must add up to a multiple of 256: 0x34 + 0x12 +
    // 0xBA = 0x100 passes. Three zero bytes pass as well, so ReadPicBytes also asks IsResponseOk.
    if (((reply[i2c::kData] + reply[i2c::kData + 1] + reply[i2c::kData + 2]) & 0xFF) == 0)
        return true;
    LogMessage(" Power PIC checksum invalid \n ");
    return false;
}

bool TavrinController::IsResponseOk(const std::uint8_t* reply) const
{
    return LoadLittleEndian<std::uint32_t>(reply + Status::offset) == 0;
}

void TavrinController::BmuInitialize()
{
    LogMessage("\nIn BMUInitialize \n");
    UseOwnBuffers();
    channelWord_ = 0;
    std::uint32_t status = 1;
    // At most seven calls, stopping at the first success.
    for (int call = 0; call < 7 && status != 0; ++call) {
        status = Library().Initialize();
        Pause(5);
    }
    if (status != 0) {
        LogMessage("  In TavrinController::BmuInitialize, TkrCiInitialize failed!\n");
        FailControllerOperation("KVAP Command Failed");
    }
    // Set back to a failure value, since the 0 left by the initialisation would skip the creation
    // loop and leave no new channel.
    status = 1;
    for (int call = 0; call < 7 && status != 0; ++call) {
        // Set anew for each call, because the library is given a pointer to it.
        std::uint32_t wait = 5;
        TkrCiHandle created = nullptr;
        status = Library().Create(created, &wait);
        LogMessage("**** TkrCiCreate Handle Inside BmuInitialize: %p\n", created);
        Pause(1);
        // The handle is kept only on success; a failed creation is followed by a two-second pause,
        // even after the seventh.
        if (status == 0)
            mainChannel_ = created;
        else
            Pause(2000);
    }
    if (status != 0) {
        LogMessage("  In TavrinController::BmuInitialize, TkrCiCreate failed!\n");
        FailControllerOperation("KVAP Driver failed to create channel", "In TavrinController::BmuInitialize");
    }
    Pause(3);
}

// Waits for the processor to come back after a restart. Each pass sleeps 4 x 10 s before it tries,
// so three passes take at least 120 s before the timeout is reported. With a channel already open
// the loop is skipped and the call succeeds at once. No semaphore is taken here, and the new
// channel stays open for the caller to close.
void TavrinController::BmuOpen()
{
    LogMessage("\nIn TavrinController::BmuOpen  \n");
    UseOwnBuffers();
    channelWord_ = 0;
    // Kept across the passes: once the library is initialised, later passes only try to create the
    // channel.
    bool initialized = false;
    for (int pass = 0; pass < 3 && mainChannel_ == nullptr; ++pass) {
        for (int i = 0; i < 4; ++i) {
            LogMessage("Starting 10,000 MS sleep %i\n", i);
            Pause(10000);
        }
        if (!initialized) {
            LogMessage("  In TavrinController::BmuOpen, TkrCiInitialize about to call \n");
            initialized = Library().Initialize() == 0;
            LogMessage(initialized ? "  In TavrinController::BmuOpen, TkrCiInitialize OK \n"
                                   : "  In TavrinController::BmuOpen, TkrCiInitialize Failed! \n");
        }
        // No channel can be created yet; the next pass sleeps its 40 s and initialises again.
        if (!initialized)
            continue;
        std::uint32_t wait = 5;
        TkrCiHandle created = nullptr;
        const std::uint32_t status = Library().Create(created, &wait);
        LogMessage("**** TkrCiCreate Handle Inside BmuOpen: %p\n", created);
        if (status == 0) {
            LogMessage("  In TavrinController::BmuOpen, TkrCiCreate DONE! BMU has awoken\n");
            mainChannel_ = created;
        } else {
            LogMessage("  In TavrinController::BmuOpen, TkrCiCreate failed! BMU is not ready yet\n");
        }
    }
    if (mainChannel_ == nullptr) {
        LogMessage(" Failure or time out: In TavrinController::BmuOpen, TkrCiCreate DONE!\n");
        FailControllerOperation("BMU Restart Timeout reached", "In TavrinController::BmuOpen");
    }
    LogMessage(" Success: In TavrinController::BmuOpen, TkrCiCreate DONE!\n");
}

void TavrinController::Close()
{
    LogMessage("**** TkrCiClose Handle Inside Close: %p\n", mainChannel_);
    // Makes repeated calls harmless, which ChannelScope relies on when SendCommand has already
    // closed the channel itself.
    if (mainChannel_ == nullptr)
        return;
    Library().Close(mainChannel_);
    Pause(1);
    mainChannel_ = nullptr;
}

void TavrinController::ClearRequest()
{
    // The length is read before the fill, which may wipe it. A request stating 40 bytes has 56
    // cleared from the reserved field on, and the second bound stops the fill at the end of
    // request_.
    const std::size_t size = std::min<std::size_t>(RequestSize() + 16u, request_.size() - Reserved::offset);
    std::fill_n(requestPointer_ + Reserved::offset, size, 0);
}

// At least one call, even with the budget spent: the exchange's last pass still tries.
void TavrinController::Recreate(std::uint32_t& budget, const char* attempt)
{
    // Success or failure shows only in mainChannel_, which is null when every try failed. A budget
    // of 5 allows five tries; success on the second leaves 3 for a later call with the same
    // counter.
    do {
        Pause(100);
        std::uint32_t wait = 5000;
        TkrCiHandle created = nullptr;
        const std::uint32_t status = Library().Create(created, &wait);
        LogMessage("**** TkrCiCreate Handle Inside SendCommand %s: %p\n", attempt, created);
        Pause(2000);
        // The counter is unsigned, so taking one from 0 would wrap round and keep the loop going
        // almost without end.
        if (budget > 0)
            --budget;
        if (status == 0) {
            mainChannel_ = created;
            return;
        }
        mainChannel_ = nullptr;
    } while (budget > 0);
}

// Sends the prepared request and leaves the matching reply at replyPointer_, in at most two
// passes. A full send queue or an empty receive queue is retried on the same channel; other
// library errors replace the channel and use up the pass. Returning means only that a reply
// matched: the status inside it is for the caller to check. Needs an open channel and set buffer
// pointers, so BmuInitialize comes first.
void TavrinController::SendCommand()
{
    LogMessage("In TavrinController::SendCommand() function \n");
    const std::uint16_t size = RequestSize();
    // The size comes from the request itself and governs the copy into work_[0]. The reply buffer
    // must hold all of work_[1], because each received packet is copied out at full size, whatever
    // its own length.
    if (size < kHeaderSize || size > work_[0].size() || replyPointerSize_ < work_[1].size())
        FailControllerOperation("KVAP Command Failed",
                                "Request of " + std::to_string(size) + " bytes does not fit its buffers");
    std::uint16_t sequence = NextSequence();
    // Written into the request before it is copied, so the bytes sent carry the new number. For a
    // raw packet this changes the caller's buffer.
    StoreLittleEndian(requestPointer_ + Sequence::offset, sequence);
    StoreLittleEndian(requestPointer_ + Reserved::offset, std::uint16_t{0});
    auto& send = work_[0];
    auto& receive = work_[1];
    send.fill(0);
    receive.fill(0);
    std::memcpy(send.data(), requestPointer_, size);
    const std::uint16_t command = LoadLittleEndian<std::uint16_t>(requestPointer_ + Command::offset);
    // Shared by both passes for send failures: what the first pass spends on new channels is
    // missing in the second.
    std::uint32_t budget = 5;
    // Inside the body passesLeft is 1 on the first pass and 0 on the second, so the checks for 0
    // below mean that no further pass follows.
    for (int passesLeft = 2; passesLeft-- > 0;) {
        LogMessage("OVERALL RETRIES: %d\n", passesLeft);
        std::uint32_t status = 1;
        Library().Send(mainChannel_, send.data(), size, status);
        Pause(1);
        LogMessage("  At trysend: TkrCiSend sendErrStatus = %x\n", status);
        // The channel itself still works, so it is kept and the same bytes are offered up to five
        // more times, 100 ms apart.
        if (status == tkrci::kSendQueueFull) {
            LogMessage("    Send error was FIFOFULL, retrying send... ");
            for (int retry = 1; retry <= 5 && status != 0; ++retry) {
                LogMessage(" %d", retry);
                Pause(100);
                Library().Send(mainChannel_, send.data(), size, status);
            }
            LogMessage("\n");
            if (status != 0) {
                LogMessage("    All send retries failed - throwing! \n");
                FailControllerOperation("KVAP Packet Send Failed Status", "In send retries");
            }
        } else if (status != 0) {
            LogMessage("  CLOSING & RECREATING CHANNEL... \n");
            LogMessage("**** TkrCiClose Handle Inside SendCommand Attempt1: %p\n", mainChannel_);
            Close();
            Recreate(budget, "Attempt1");
            // On the last pass this fails even if a new channel was made, as no pass is left to
            // send on it.
            if (passesLeft == 0) {
                LogMessage("    All create retries in Send failed - throwing! \n");
                FailControllerOperation("KVAP Driver failed to create channel", "In send create retries");
            }
            // The next pass sends the unchanged copy, still under the same sequence number.
            continue;
        }
        LogMessage("  TkrCiSend passed, now trying TkrCiRecv \n");
        bool mismatch = false;
        // Reports through status and mismatch, which it captures by reference. When the library
        // call fails it returns early and leaves mismatch as it was, so the retry loop clears that
        // flag before each call.
        auto receiveOnce = [&] {
            std::uint32_t wait = 5000;
            Library().Recv(mainChannel_, receive.data(), static_cast<std::uint32_t>(receive.size()), status, &wait);
            Pause(1);
            if (status != 0)
                return;
            // Copied before the reply is matched, so after a failed exchange the caller's buffer
            // may hold a reply that was refused.
            std::memcpy(replyPointer_, receive.data(), receive.size());
            const std::uint16_t replySequence = LoadLittleEndian<std::uint16_t>(receive.data() + Sequence::offset);
            const std::uint16_t replyCommand = LoadLittleEndian<std::uint16_t>(receive.data() + Command::offset);
            LogMessage("    error code: 0x%02x\n", LoadLittleEndian<std::uint32_t>(receive.data() + Status::offset));
            LogMessage("    Send seq: 0x%02x, Recv seq: 0x%02x\n", sequence, replySequence);
            LogMessage("    Send command: 0x%02x, Recv command: 0x%02x\n", command, replyCommand);
            mismatch = !LengthFits(receive.data(), receive.size()) ||
                       !AcceptsReply(ReplyRule::ControllerMain, sequence, command, replySequence, replyCommand);
            // A refused reply is wiped so that none of its bytes remain under the next one.
            if (mismatch)
                receive.fill(0);
        };
        receiveOnce();
        LogMessage("  TkrCiRecv recvErrStatus=%x\n", status);
        // An empty queue and a reply to some other request are treated alike: read again, as the
        // right reply may still be on its way.
        if (status == tkrci::kReceiveQueueEmpty || (status == 0 && mismatch)) {
            LogMessage("    Recv error was FIFOEMPTY/SeqMismatch, retrying recv... ");
            for (int retry = 1; retry <= 5 && (status != 0 || mismatch); ++retry) {
                mismatch = false;
                LogMessage(" %d", retry);
                Pause(100);
                receiveOnce();
            }
            LogMessage("\n");
            // Only a library error fails here. A mismatch that outlasts the retries goes on to the
            // check below, which may still grant a second pass.
            if (status != 0) {
                LogMessage("    All recv retries failed - throwing! \n");
                FailControllerOperation("KVAP Packet Receive Failed Status", "In recv retries");
            }
        } else if (status != 0) {
            LogMessage("  CLOSING & RECREATING CHANNEL... \n");
            LogMessage("**** TkrCiClose Handle Inside SendCommand Attempt2: %p\n", mainChannel_);
            Close();
            // A receive failure starts with a full budget, whatever earlier send failures used up.
            budget = 5;
            Recreate(budget, "Attempt2");
            if (passesLeft == 0) {
                LogMessage("    All create retries in Send failed - throwing! \n");
                FailControllerOperation("KVAP Driver failed to create channel", "In recv create retries");
            }
            // The request goes out a second time under its old sequence number, although the first
            // send had succeeded.
            continue;
        }
        LogMessage("  TkrCiRecv passed, now checking return packet \n");
        if (!mismatch) {
            LogMessage("SendCommand passed!\n");
            return;
        }
        LogMessage("    ERROR: send/recv sequence mismatch");
        if (passesLeft == 0) {
            LogMessage(" - throwing!\n");
            FailControllerOperation("KVAP Command Failed", "Sequence Mismatch");
        }
        LogMessage(" \n");
        Pause(1);
        // The second pass gets a new number, which must change in three places together: the
        // request, the copy that is sent and the variable the replies are compared with.
        sequence = NextSequence();
        StoreLittleEndian(requestPointer_ + Sequence::offset, sequence);
        std::memcpy(send.data(), requestPointer_, size);
    }
}

// --- I2C on the main channel ---

void TavrinController::BuildI2c(std::uint8_t device, std::uint8_t engine, const std::uint8_t* writes,
                                std::uint8_t writeCount, std::uint8_t readCount)
{
    // Built in a typed packet and then copied to request_, which SendCommand reads because
    // BmuInitialize has pointed requestPointer_ there.
    I2cPacket packet(kI2c);
    std::memcpy(packet.Area<i2c::kGuard, 8>(), kGuardA, 8);
    packet.Set<i2c::Address>(device);
    packet.Set<i2c::Engine>(engine);
    packet.Set<i2c::WriteCount>(writeCount);
    packet.Set<i2c::ReadCount>(readCount);
    // Without write bytes the count is still stated in the packet; ReadPicBytes uses this and
    // fills in the data bytes itself afterwards.
    if (writes != nullptr)
        std::memcpy(packet.Area<i2c::kData, i2c::kMaxData>(), writes, std::min<std::size_t>(writeCount, i2c::kMaxData));
    std::memcpy(request_.data(), packet.data(), packet.size());
    // Cleared so that nothing from an earlier transaction can be read as part of this answer.
    std::fill_n(reply_.data(), I2cPacket::kSize + 16, 0);
}

std::uint32_t TavrinController::I2cTransaction(std::uint8_t bus, std::uint8_t device, std::uint8_t engine,
                                               const std::uint8_t* writes, std::uint8_t writeCount,
                                               std::uint8_t readCount)
{
    // The caller must already hold the semaphore. As in the other I2C operations here, the bus is
    // selected before the main channel is opened.
    SetI2CBus(bus);
    BmuInitialize();
    ChannelScope scope(*this);
    BuildI2c(device, engine, writes, writeCount, readCount);
    SendCommand();
    // The status is read before scope closes the channel. The reply stays in reply_, where the
    // callers fetch their data or the error text.
    return ReplyStatus();
}

std::uint8_t TavrinController::I2CReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg)
{
    Hold hold;
    // The register number is the one byte written, and the answer is the one byte read. A nonzero
    // status becomes std::domain_error, as in I2CWriteByte and ReadPicBytes.
    if (I2cTransaction(bus, device, EngineOf(bus), &reg, 1, 1) != 0)
        throw std::domain_error(GetI2CStatusText(reply_.data()));
    return reply_[i2c::kData];
}

void TavrinController::I2CRead16(std::uint8_t bus, std::uint8_t device, std::uint8_t reg, std::uint8_t* destination)
{
    Hold hold;
    const std::uint32_t status = I2cTransaction(bus, device, EngineOf(bus), &reg, 1, 16);
    // Copied before the status is judged, so destination is overwritten even when the read then
    // fails. It must have room for 16 bytes.
    std::memcpy(destination, reply_.data() + i2c::kData, 16);
    if (status != 0)
        FailControllerOperation(GetI2CStatusText(reply_.data()));
}

void TavrinController::I2CRead128(std::uint8_t bus, std::uint8_t device, bool upperHalf, std::uint8_t* destination)
{
    const std::uint8_t base = upperHalf ? 128 : 0;
    // Eight reads of 16 bytes: with upperHalf set, block 3 starts at register 128 + 48 = 176 and
    // fills destination from byte 48. Each block takes the semaphore and opens a channel of its
    // own, so another process may step in between, and a failure leaves the earlier blocks filled.
    for (std::uint8_t block = 0; block < 8; ++block)
        I2CRead16(bus, device, static_cast<std::uint8_t>(base + 16 * block), destination + 16 * block);
}

void TavrinController::I2CWriteBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t count,
                                     const std::uint8_t* source)
{
    // Checked before anything is opened. BuildI2c would copy only kMaxData bytes while the packet
    // still announced the larger count.
    if (count > i2c::kMaxData)
        FailControllerOperation("Invalid Write Count in I2C KVAP Transaction");
    Hold hold;
    if (I2cTransaction(bus, device, EngineOf(bus), source, count, 0) != 0)
        FailControllerOperation(GetI2CStatusText(reply_.data()));
}

void TavrinController::I2CWriteReadBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                         const std::uint8_t* source, std::uint8_t readCount, std::uint8_t writeCount)
{
    if (writeCount > i2c::kMaxData)
        FailControllerOperation("Invalid Write Count in I2C KVAP Transaction");
    if (readCount > i2c::kMaxData)
        FailControllerOperation("Invalid Read Count in I2C KVAP Transaction");
    Hold hold;
    // On success only the smaller of the requested and reported counts is copied: with 16 asked
    // for and 4 reported, the last 12 bytes of destination keep their old values.
    const std::uint32_t status = I2cTransaction(bus, device, EngineOf(bus), source, writeCount, readCount);
    if (status != 0)
        FailControllerOperation(GetI2CStatusText(reply_.data()));
    // The bytes the processor read, whatever was written before them.
    std::memcpy(destination, reply_.data() + i2c::kData,
                reply_[i2c::ReadCount::offset] < readCount ? reply_[i2c::ReadCount::offset] : readCount);
}

// Probes for a device by writing a single zero byte and reading one byte back. A reply with a
// nonzero status gives false, whereas a channel that cannot be opened or an exchange that breaks
// down is raised as an error.
bool TavrinController::isEepromInstall(std::uint8_t bus, std::uint8_t device)
{
    LogMessage("In TavrinController::isEepromInstall(), Bus=%x, DevAddr=%x\n", bus, device);
    Hold hold;
    const std::uint8_t zero = 0;
    LogMessage("Before SetI2CBus() \n");
    SetI2CBus(bus);
    LogMessage("Before BMUInitialize() \n");
    BmuInitialize();
    ChannelScope scope(*this);
    LogMessage("after BMUInitialize() \n");
    BuildI2c(device, EngineOf(bus), &zero, 1, 1);
    LogMessage("Before SendCommand() \n");
    SendCommand();
    return ReplyStatus() == 0;
}

// Writes one register, waits until the device answers again, then reads the register back and
// compares. The semaphore and one channel are kept for the whole sequence.
void TavrinController::I2CWriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg, std::uint8_t value)
{
    Hold hold;
    const std::uint8_t bytes[2] = {reg, value};
    // Collects the error text, so that the throw comes after the inner block has closed the
    // channel.
    std::string failure;
    {
        SetI2CBus(bus);
        BmuInitialize();
        ChannelScope scope(*this);
        BuildI2c(device, EngineOf(bus), bytes, 2, 0);
        SendCommand();
        if (ReplyStatus() != 0) {
            failure = GetI2CStatusText(reply_.data());
        } else {
            // Poll until the device has finished its write: bounded in count and in time.
            WaitClock& clock = CurrentWaitClock();
            const std::uint64_t deadline = clock.NowMs() + kPollLimitMs;
            bool done = false;
            // The clock is looked at only between polls, so a slow SendCommand can carry the last
            // one past the deadline.
            for (int poll = 0; poll < kMaxPolls && !done && clock.NowMs() <= deadline; ++poll) {
                std::fill_n(request_.data(), 73, 0);
                // An empty transaction, nothing written and nothing read: only its status matters,
                // and anything but 0 counts as still busy.
                BuildI2c(device, bus, nullptr, 0, 0);
                SendCommand();
                done = ReplyStatus() == 0;
                if (!done)
                    Pause(1);
            }
            if (!done) {
                failure = "Error Response Received from KVAP Command";
            } else {
                // A good status for the write does not prove what was stored, so the register is
                // read again and must hold value.
                BuildI2c(device, bus, &reg, 1, 1);
                SendCommand();
                if (ReplyStatus() != 0)
                    failure = GetI2CStatusText(reply_.data());
                else if (reply_[i2c::kData] != value)
                    failure = "I2C write-byte failed";
            }
        }
    }
    if (!failure.empty())
        throw std::domain_error(failure);
}

std::uint16_t TavrinController::ReadPicBytes(std::uint8_t bus, std::uint8_t device, std::uint8_t command,
                                             std::uint8_t writeCount, std::uint8_t readCount)
{
    Hold hold;
    LogMessage("TavrinController::ReadPicBytes \n");
    SetI2CBus(bus);
    BmuInitialize();
    ChannelScope scope(*this);
    std::fill_n(request_.data(), kHeaderSize, 0);
    // No write bytes are passed, so the data area starts as zeros and the command bytes are placed
    // by hand. This has to follow BuildI2c, which overwrites request_.
    BuildI2c(device, bus, nullptr, writeCount, readCount);
    // The command byte and its complement travel whatever the write count says.
    request_[i2c::kData] = command;
    // Chosen so that both bytes add up to 0 modulo 256: command 0x20 is followed by 0xE0, and
    // command 0 by 0.
    request_[i2c::kData + 1] = static_cast<std::uint8_t>(0x100 - command);
    LogMessage("ReadPicBytes about to send command\n");
    SendCommand();
    bool good = IsPicChecksumValid(reply_.data()) && IsResponseOk(reply_.data());
    // With the first try this makes up to 16 sends. The pauses alone can reach 15 x 5 s = 75 s,
    // with the semaphore held throughout. SendCommand gives the request a new sequence number each
    // time, so it need not be rebuilt; an exception from it ends the retries.
    for (int retry = 15; retry >= 1 && !good; --retry) {
        Pause(5000);
        LogMessage("ReadPicBytes try number %d", retry);
        SendCommand();
        good = IsPicChecksumValid(reply_.data()) && IsResponseOk(reply_.data());
    }
    if (!good) {
        LogMessage(" Ran out of ReadPicBytes tries\n ");
        LogMessage("About to throw invalid i2c request or checksum \n");
        throw std::domain_error(GetI2CStatusText(reply_.data()));
    }
    LogMessage("Getting Act Data\n");
    // The low byte comes first: 0x34 followed by 0x12 gives 0x1234. The third byte served only for
    // the checksum.
    return static_cast<std::uint16_t>(reply_[i2c::kData + 1] * 256 + reply_[i2c::kData]);
}

void TavrinController::WriteEepromBlock(const std::uint8_t* source)
{
    Hold hold;
    BmuInitialize();
    ChannelScope scope(*this);
    // source must supply eeprom::kBlockSize bytes. The packet has its own layout, so BuildI2c is
    // not used, and no I2C bus is selected.
    ControllerEepromRequest packet(kEepromBlock);
    std::memcpy(packet.Area<eeprom::kGuard, 8>(), kGuardA, 8);
    std::memcpy(packet.Area<eeprom::kControllerBlock, eeprom::kBlockSize>(), source, eeprom::kBlockSize);
    std::memcpy(request_.data(), packet.data(), packet.size());
    std::fill_n(reply_.data(), ControllerEepromRequest::kSize + 16, 0);
    SendCommand();
    // The processor's status is the only check here; unlike I2CWriteByte, nothing is polled or
    // read back.
    if (ReplyStatus() != 0)
        FailControllerOperation(GetI2CStatusText(reply_.data()));
}

// Sends a packet the caller has built, using the caller's buffers for one exchange. The sequence
// and reserved fields of packet are overwritten. The status inside the reply is not examined, so
// the caller has to read it.
void TavrinController::SendRawPacket(std::uint8_t* packet, std::uint8_t* reply, std::size_t replySize)
{
    Hold hold;
    const std::uint16_t size = LoadLittleEndian<std::uint16_t>(packet + Length::offset);
    // Refused before a channel is opened. The stated length must cover at least the header, and
    // the reply buffer must take a full controller buffer even if a short answer is expected.
    if (size < kHeaderSize || size > kMaxRequest || replySize < kControllerBufferSize)
        FailControllerOperation("KVAP Command Failed", "Raw packet of " + std::to_string(size) +
                                                           " bytes or reply buffer of " + std::to_string(replySize) +
                                                           " bytes refused");
    BmuInitialize();
    ChannelScope scope(*this);
    // Must come after BmuInitialize, which points the buffers back at the controller's own.
    requestPointer_ = packet;
    replyPointer_ = reply;
    replyPointerSize_ = replySize;
    try {
        SendCommand();
    } catch (...) {
        // The caller's buffers may be gone once this returns, so the pointers are restored on
        // failure as well, before the exception travels on.
        UseOwnBuffers();
        throw;
    }
    UseOwnBuffers();
}
