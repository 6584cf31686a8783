// The controller's power-supply diagnosis channel: opening and closing it, its exchange
// with lost-reply passes, and the I2C transactions with their ACK-poll retry cycles.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/management/tavrincontroller.h"
#include "common/management/tkrcilibrary.h"
#include "common/platform/waitclock.h"
#include "interfaces/kvapguards.h"

namespace {

using namespace kvap;

// Runs I2C transactions and single packets over the power-supply diagnosis channel. The write-read
// method and its one-byte helpers go through DiagnosisTransfer, which builds the packets and
// repeats a failed transaction; each of its packets passes through
// PowerSupplyDiagnosisSendReceivePacket, which retries sends and receives and reopens the channel
// when no matching answer comes. They share diagnosisChannel_, so the channel must be open before
// an exchange, and the handle may be a different one afterwards. The send-only and receive-only
// methods retry on the same handle and match nothing. Final failures are thrown through
// FailControllerOperation.
TkrciLibrary& Library()
{
    return ControllerTkrciLibrary();
}

// Waiting goes through the same clock that the exchange deadline is read from.
void Pause(std::uint32_t ms)
{
    CurrentWaitClock().Pause(ms);
}

// A status in at least two hexadecimal digits.
std::string Hex2(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x", value);
    return text;
}

// kPasses bounds three things in one exchange: the passes, the sends and the receives, each
// counted separately. kRetryCycles and kPolls belong to the layer above, where each poll or resend
// is a whole exchange with its own budgets.
constexpr int kPasses = 40;
constexpr std::uint32_t kLostReplyPauseMs = 15000;
constexpr int kRetryCycles = 5;
constexpr int kPolls = 5;

bool I2cSucceeded(std::uint32_t status)
{
    return status == 0 || status == 100;
}

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
    return text;
}

// Copies writeCount bytes without checking the count, so the caller must first hold it to
// i2c::kMaxData. With a count of 0, writes may be null. The bus travels in the packet's Engine
// field, so SetI2CBus plays no part on this channel.
void BuildDiagnosisI2c(I2cPacket& packet, std::uint8_t device, std::uint8_t bus, const std::uint8_t* writes,
                       std::uint8_t writeCount, std::uint8_t readCount)
{
    packet.SetSequence(NextSequence());
    std::memcpy(packet.Area<i2c::kGuard, 8>(), kGuardA, 8);
    packet.Set<i2c::Address>(device);
    packet.Set<i2c::Engine>(bus);
    packet.Set<i2c::WriteCount>(writeCount);
    packet.Set<i2c::ReadCount>(readCount);
    if (writeCount > 0)
        std::memcpy(packet.Area<i2c::kData, i2c::kMaxData>(), writes, writeCount);
}

}  // namespace

// Initialize is tried up to six times, once before the loop and five times in it, and Create up to
// five. The new handle replaces diagnosisChannel_ without closing an old one, so an open channel
// must be closed first.
void TavrinController::PowerSupplyDiagnosisChannelOpen()
{
    std::uint32_t status = Library().Initialize();
    Pause(1);
    for (int call = 0; call < 5 && status != 0; ++call) {
        status = Library().Initialize();
        Pause(5);
    }
    if (status != 0) {
        LogMessage("Error in PowerSupplyDiagnosisChannelOpen, TkrCiInitialize() error status = 0x%02x\n", status);
        FailControllerOperation("TKRCIINIT function status returned an error : " + std::to_string(status));
    }
    // A nonzero start value makes the loop call Create at least once.
    status = 1;
    for (int call = 0; call < 5 && status != 0; ++call) {
        TkrCiHandle created = nullptr;
        status = Library().Create(created, nullptr);
        LogMessage("**** TkrCiCreate Handle Inside PowerSupplyDiagnosisChannelOpen: %p\n", created);
        Pause(1);
        if (status == 0)
            diagnosisChannel_ = created;
        else
            Pause(2000);
    }
    if (status != 0) {
        LogMessage("Error in PowerSupplyDiagnosisChannelOpen, TkrCiCreate() error status = 0x%02x\n", status);
        FailControllerOperation("TKRCICREATE function status returned an error : " + std::to_string(status));
    }
}

void TavrinController::PowerSupplyDiagnosisChannelClose()
{
    LogMessage("**** TkrCiClose Handle Inside PowerSupplyDiagnosisChannelClose: %p\n", diagnosisChannel_);
    if (diagnosisChannel_ == nullptr)
        return;
    const std::uint32_t status = Library().Close(diagnosisChannel_);
    Pause(1);
    if (status != 0) {
        LogMessage("Error in PowerSupplyDiagnosisChannelClose, TkrCiClose() error status = %x\n", status);
        FailControllerOperation("TKRCICLOSE function status returned an error");
    }
    // The handle is cleared only after the library has accepted the close. After a refusal it
    // stays, so a later call, or the destructor, tries again.
    diagnosisChannel_ = nullptr;
}

// Each pass sends the request, then waits for an answer with the right sequence and command;
// otherwise it reopens the channel and starts over with a new sequence number. The request buffer
// is therefore modified. Both buffers must reach past the sequence and command fields, which are
// read from the reply even after a failed receive.
void TavrinController::PowerSupplyDiagnosisSendReceivePacket(std::uint8_t* request, std::uint32_t sendSize,
                                                             std::uint32_t& sendStatus, std::uint8_t* reply,
                                                             std::uint32_t receiveMax, std::uint32_t& receiveStatus)
{
    WaitClock& clock = CurrentWaitClock();
    const std::uint64_t deadline = clock.NowMs() + kExchangeLimitMs;
    int sendsLeft = kPasses, receivesLeft = kPasses;
    const std::uint16_t command = LoadLittleEndian<std::uint16_t>(request + Command::offset);
    for (int pass = 1;; ++pass) {
        std::uint32_t sent = 0;
        do {
            // The send budget runs across all passes: three failures and one success in the first
            // pass leave 36 for the rest. Once it is used up, each later pass still gets one try,
            // because the loop tests at its end.
            sent = Library().Send(diagnosisChannel_, request, sendSize, sendStatus);
            --sendsLeft;
            if (sendStatus != 0) {
                LogMessage("Error in PowerSupplyDiagnosisSendReceivePacket, TkrCiSend() error status = 0x%02x\n",
                           sendStatus);
                Pause(10);
            }
        } while (sendStatus != 0 && sendsLeft > 0);
        if (sendStatus != 0) {
            LogMessage("All TkrCiSend() retries failed! - throwing\n");
            FailControllerOperation("TKRCISEND function status returned an error 0x" + Hex2(sendStatus));
        }
        Pause(5);
        std::uint32_t received = 0;
        do {
            // Clearing before every try keeps bytes of an earlier answer from being taken for this
            // one. The wait value below is handed over by address, so it too is set anew each
            // time.
            std::fill_n(reply, receiveMax, 0);
            std::uint32_t wait = 5000;
            received = Library().Recv(diagnosisChannel_, reply, receiveMax, receiveStatus, &wait);
            --receivesLeft;
            if (receiveStatus != 0) {
                LogMessage("Error in PowerSupplyDiagnosisSendReceivePacket, TkrCiRecv() error status = 0x%02x\n",
                           receiveStatus);
                Pause(10);
            }
        } while (receiveStatus != 0 && receivesLeft > 0);
        const std::uint16_t sequence = LoadLittleEndian<std::uint16_t>(request + Sequence::offset);
        const std::uint16_t replySequence = LoadLittleEndian<std::uint16_t>(reply + Sequence::offset);
        const std::uint16_t replyCommand = LoadLittleEndian<std::uint16_t>(reply + Command::offset);
        // An answer that arrives but does not match is not followed by another receive; it leads
        // straight to closing and reopening the channel, as a failed receive does once its tries
        // are spent.
        if (receiveStatus == 0 && AcceptsReply(ReplyRule::Diagnosis, sequence, command, replySequence, replyCommand)) {
            LogMessage("    send length: 0x%02x, seq: 0x%02x, com: 0x%02x\n", sent, sequence, command);
            LogMessage("    recv length: 0x%02x, seq: 0x%02x, com: 0x%02x\n", received, replySequence, replyCommand);
            return;
        }
        LogMessage("  Sequence or command numbers didn't match, retrying from create!\n");
        LogMessage("    send seq: 0x%02x, Recv seq: 0x%02x\n", sequence, replySequence);
        LogMessage("    send command: 0x%02x, Recv command: 0x%02x\n", command, replyCommand);
        LogMessage("We are losing packets let's  wait for bMU current time %s ", LocalTimeText().c_str());
        LogMessage("Closing channel \n");
        PowerSupplyDiagnosisChannelClose();
        LogMessage("Opening channel \n");
        PowerSupplyDiagnosisChannelOpen();
        // The time limit normally ends the loop before the pass count does, since sixteen pauses
        // of 15000 ms already fill the 240000 ms. It is tested only between passes and does not
        // interrupt one. As the reopening comes first, a failure thrown here leaves the caller
        // with a newly opened channel that still has to be closed.
        if (pass == kPasses || clock.NowMs() + kLostReplyPauseMs > deadline) {
            LogMessage("  All overall send/recv retries failed - throwing!\n");
            FailControllerOperation("KVAP Command Failed", "Sequence Mismatch");
        }
        Pause(kLostReplyPauseMs);
        // The new number is written into the caller's buffer, where the next pass reads it back to
        // compare it with the reply.
        StoreLittleEndian(request + Sequence::offset, NextSequence());
    }
}

// The number of bytes sent comes from the packet's own length field, so that field must be filled
// in and must not exceed the buffer. No answer is awaited.
void TavrinController::PowerSupplyDiagnosisSendOnly(const std::uint8_t* packet)
{
    const std::uint16_t size = LoadLittleEndian<std::uint16_t>(packet + Length::offset);
    std::uint32_t status = 1;
    for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
        Library().Send(diagnosisChannel_, packet, size, status);
        if (status != 0) {
            LogMessage("Error in PowerSupplyDiagnosisSendOnly, TkrCiSend() error status = 0x%02x\n", status);
            Pause(10);
        }
    }
    if (status != 0) {
        LogMessage("In PowerSupplyDiagnosisSendOnly, all TkrCiSend() retries failed! - throwing\n");
        FailControllerOperation("TKRCISEND function status returned an error", "send status: 0x" + Hex2(status));
    }
}

// The buffer is neither cleared before a try nor checked for sequence or command, so matching the
// packet to a request is left to the caller.
void TavrinController::PowerSupplyDiagnosisReceiveOnly(std::uint8_t* buffer, std::uint32_t maximum)
{
    std::uint32_t status = 1;
    for (int attempt = 0; attempt < 5 && status != 0; ++attempt) {
        std::uint32_t wait = 30000;
        Library().Recv(diagnosisChannel_, buffer, maximum, status, &wait);
        if (status != 0) {
            LogMessage("Error in PowerSupplyDiagnosisReceiveOnly, TkrCiRecv() error status = 0x%02x\n", status);
            Pause(10);
        }
    }
    if (status != 0) {
        LogMessage("In PowerSupplyDiagnosisReceiveOnly, all TkrCiRecv() retries failed! - throwing\n");
        FailControllerOperation("TKRCIRECV function status returned an error", "receive status: 0x" + Hex2(status));
    }
}

std::uint32_t TavrinController::DiagnosisTransfer(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                                  const std::uint8_t* source, std::uint8_t readCount,
                                                  std::uint8_t writeCount)
{
    I2cPacket poll(kI2c), data(kI2c);
    BuildDiagnosisI2c(poll, device, bus, nullptr, 0, 0);
    // Both counts are checked before the data packet is built, because BuildDiagnosisI2c copies
    // the write bytes unchecked.
    if (writeCount > i2c::kMaxData) {
        LogMessage("Error in TavrinController::PowerSupplyDiagnosisWriteRead, writelength value is %d \n", writeCount);
        FailControllerOperation("Invalid Write Count in I2C KVAP Transaction");
    }
    if (readCount > i2c::kMaxData) {
        LogMessage("Error in TavrinController::PowerSupplyDiagnosisWriteRead, readlength value is %d \n", readCount);
        FailControllerOperation("Invalid Read Count in I2C KVAP Transaction");
    }
    BuildDiagnosisI2c(data, device, bus, source, writeCount, readCount);
    I2cPacket reply;
    std::uint32_t sendStatus = 0, receiveStatus = 0;
    // All exchanges share one reply packet, so it holds only the answer to the latest one, be it a
    // poll or data.
    auto exchange = [&](I2cPacket& packet) {
        PowerSupplyDiagnosisSendReceivePacket(packet.data(), I2cPacket::kSize, sendStatus, reply.data(),
                                              I2cPacket::kSize, receiveStatus);
        return reply.Get<Status>();
    };
    std::uint32_t status = exchange(data);
    // Only status 0 skips the cycles; a first answer of 100 still goes through one, although after
    // a resend it counts as success. At worst a transaction takes 1 + 5 * (5 + 1) = 31 exchanges.
    // The poll results decide only how many polls are sent: the data packet is resent even if all
    // of them failed.
    for (int cycle = 1; cycle <= kRetryCycles && status != 0; ++cycle) {
        // A first poll that passes ends the polling; once one has failed, all are sent.
        bool anyFailed = false;
        for (int polls = 0; polls < kPolls && (polls == 0 || anyFailed); ++polls) {
            LogMessage("  Now sending ACK POLL packet...\n");
            const std::uint32_t pollStatus = exchange(poll);
            const bool pollFailed = !I2cSucceeded(pollStatus);
            anyFailed = anyFailed || pollFailed;
            if (pollFailed)
                LogMessage("    Channel %p ACK POLL failed, returned error code was:  = %d\n", diagnosisChannel_,
                           pollStatus);
            else
                LogMessage("    Channel %p ACK POLL %d PASSED \n", diagnosisChannel_, polls + 1);
        }
        data.SetSequence(NextSequence());
        LogMessage("  Now Resending original data packet...\n");
        status = exchange(data);
        if (I2cSucceeded(status)) {
            LogMessage("    Channel %p Send Command retry %d PASSED \n", diagnosisChannel_, cycle);
            break;
        }
        LogMessage("    Channel %p Send Command retry %d complete, error code now = %d\n", diagnosisChannel_, cycle,
                   status);
    }
    if (I2cSucceeded(status)) {
        // Each cycle ends with a data exchange, so the reply here is never that of a poll. The
        // smaller count protects the destination: asked for 1 byte, a reply reporting 16 yields 1.
        // A reply reporting 3 of 8 fills three bytes, leaves the rest untouched and does not tell
        // the caller.
        const std::size_t count = std::min<std::size_t>(reply.Get<i2c::ReadCount>(), readCount);
        if (count > 0)
            std::memcpy(destination, reply.data() + i2c::kData, count);
    }
    return status;
}

void TavrinController::PowerSupplyDiagnosisWriteRead(std::uint8_t bus, std::uint8_t device, std::uint8_t* destination,
                                                     const std::uint8_t* source, std::uint8_t readCount,
                                                     std::uint8_t writeCount)
{
    const std::uint32_t status = DiagnosisTransfer(bus, device, destination, source, readCount, writeCount);
    if (!I2cSucceeded(status))
        FailDiagnosisTransfer(status);
}

// The status text becomes the caption of the error, so callers see the reason but not the number,
// which goes to the log.
void TavrinController::FailDiagnosisTransfer(std::uint32_t status)
{
    const char* text = DiagnosisI2cStatusText(status);
    LogMessage("In PowerSupplyDiagnosisWriteRead, TkrCiRecv() error code = %d, %s\n", status, text);
    FailControllerOperation(text);
}

std::uint8_t TavrinController::PowerSupplyDiagnosisReadByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg)
{
    // The register number is written and one byte read back in a single transaction. The start
    // value 0 is what the caller gets if a successful reply reports no data bytes.
    std::uint8_t value = 0;
    PowerSupplyDiagnosisWriteRead(bus, device, &value, &reg, 1, 1);
    return value;
}

void TavrinController::PowerSupplyDiagnosisWriteByte(std::uint8_t bus, std::uint8_t device, std::uint8_t reg,
                                                     std::uint8_t value)
{
    // The register goes first, then the value. The null destination below is allowed because a
    // read count of 0 means nothing is copied back.
    const std::uint8_t writes[2] = {reg, value};
    PowerSupplyDiagnosisWriteRead(bus, device, nullptr, writes, 0, 2);
}
