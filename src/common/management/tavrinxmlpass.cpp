// XML configuration scripts passed through the diagnosis channel to the management
// processor, part by part, with their STATUS and busy answers.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/management/diagnosisscope.h"
#include "common/management/tavrincontroller.h"
#include "common/platform/waitclock.h"
#include "common/platform/windowsnamedsemaphore.h"
#include "interfaces/kvappacket.h"

namespace {

using namespace kvap;

constexpr int kSends = 5;
constexpr std::uint32_t kBusyPauseMs = 1000;
constexpr std::uint16_t kCommandPart = 2;

void CheckPartText(const std::string& text)
{
    if (text.size() > xmlpart::kMaxText)
        FailControllerOperation(
            "KVAP Packet XML passthrough command too long",
            FormatString("%zu characters, a part holds at most %zu", text.size(), xmlpart::kMaxText));
}

// The part number travels as the packet's sequence number. The length covers header and characters
// without a terminating zero, so empty text gives a packet of the header alone.
XmlPartRequest BuildPart(const std::string& text, std::uint16_t part)
{
    CheckPartText(text);
    XmlPartRequest packet(kXmlPart, static_cast<std::uint16_t>(kHeaderSize + text.size()));
    packet.SetSequence(part);
    std::copy(text.begin(), text.end(), packet.data() + kHeaderSize);
    return packet;
}

// The answer's text: as far as its size field says, never past the buffer, and no
// further than a zero byte.
std::string AnswerText(const XmlPartReply& answer)
{
    const std::size_t size = std::min<std::size_t>(answer.length(), XmlPartReply::kSize);
    if (size <= xmlpart::kReplyText)
        return {};
    const auto* text = reinterpret_cast<const char*>(answer.data() + xmlpart::kReplyText);
    return std::string(text, strnlen(text, size - xmlpart::kReplyText));
}

// Text without any STATUS= is not a failure. The success value must match to the letter:
// STATUS="0x0001" fails, and so would STATUS="0x0".
bool StatusFailed(const std::string& text)
{
    return text.find("STATUS=") != std::string::npos && text.find("STATUS=\"0x0000\"") == std::string::npos;
}

[[noreturn]] void FailLate(std::uint16_t part)
{
    FailControllerOperation("KVAP Packet XML passthrough timed out",
                            FormatString("part %u was still answering after %llu s", part,
                                         static_cast<unsigned long long>(TavrinController::kExchangeLimitMs / 1000)));
}

}  // namespace

// Sends the XML declaration, the Vmtrx element, the command and a blank end part, in that order
// and under one semaphore and channel. The caller's reply is appended to only after the channel
// has been closed, so a failure on the way leaves it unchanged.
void TavrinController::SendXmlPassThrough(const std::string& command, std::string& reply)
{
    CheckPartText(command);  // before any part goes out
    WindowsNamedSemaphore hold("bmu_worp_semaphore", 300, true);
    // Taken after the semaphore, so waiting for that does not use up the limit. The three answered
    // parts share this one deadline.
    const std::uint64_t deadline = CurrentWaitClock().NowMs() + kExchangeLimitMs;
    LogMessage("\n In TavrinController::SendXmlPassThrough\n");
    DiagnosisScope channel(*this);
    std::string dropped, answer;
    LogMessage("\nSENDING XML HEADER PACKET sequenceNumber: %d\n", 0);
    SendXmlPart("<?xml version=\"1.0\"?>\r\n", dropped, 0, deadline);
    LogMessage("SENDING Vmtrx PACKET..\n");
    SendXmlPart("<Vmtrx VERSION=\"2.24\"/>", dropped, 1, deadline);
    LogMessage("SENDING ACTUAL XML COMMAND PACKET.. '%s'\n", command.c_str());
    SendXmlPart(command, answer, kCommandPart, deadline);
    LogMessage("SENDING BLANK END PACKET..\n");
    // The end part goes out without a receive, so it bypasses SendXmlPart, which would wait for an
    // answer.
    PowerSupplyDiagnosisSendOnly(BuildPart("", xmlpart::kEndPart).data());
    channel.Close();
    reply += answer;
}

// Gives a single part a full time limit of its own. Unlike SendXmlPassThrough, it takes neither
// the semaphore nor a DiagnosisScope.
void TavrinController::SendXmlPassThroughPart(const std::string& text, std::string& reply, std::uint16_t part)
{
    SendXmlPart(text, reply, part, CurrentWaitClock().NowMs() + kExchangeLimitMs);
}

// The outer loop sends the part, the inner one gathers replies while their code is 0. A nonzero
// code ends the gathering: kBusy leads to another send, any other value finishes the part. The
// text of that last reply is checked for a STATUS error but not added to the answer.
void TavrinController::SendXmlPart(const std::string& text, std::string& reply, std::uint16_t part,
                                   std::uint64_t deadline)
{
    WaitClock& clock = CurrentWaitClock();
    const XmlPartRequest packet = BuildPart(text, part);
    // Text and count are kept outside the send loop, so replies gathered before a busy answer
    // survive the resend and still count towards the limits.
    std::string answers;
    std::size_t count = 0;
    for (int send = 1;; ++send) {
        PowerSupplyDiagnosisSendOnly(packet.data());
        std::uint32_t code = 0;
        for (;;) {
            if (clock.NowMs() >= deadline)
                FailLate(part);
            XmlPartReply answer;
            PowerSupplyDiagnosisReceiveOnly(answer.data(), static_cast<std::uint32_t>(answer.size()));
            const std::string answerText = AnswerText(answer);
            code = answer.Get<xmlpart::ErrorCode>();
            LogMessage("\nRESPONSE DATA:\n ");
            LogMessage("  packet_size : %d\n", answer.length());
            LogMessage("  errorCode : 0x%08x\n", code);
            LogMessage("  command : 0x%x\n", answer.command());
            LogMessage("  return xml : '%s'\n", answerText.c_str());
            // Comes before the code is looked at, so a failed STATUS stops the part whatever code
            // came with it.
            if (StatusFailed(answerText)) {
                LogMessage("\n Status error found in return message:\n %s\n", answerText.c_str());
                DiagnosisScope::CloseQuietly(*this);
                FailControllerOperation("KVAP Packet XML passthrough status returned an error", answerText);
            }
            if (code != 0)
                break;
            // Checked before the append, so the collected text never exceeds its limit.
            if (++count > kMaxXmlReplies || answers.size() + answerText.size() > kMaxXmlReplyText)
                FailControllerOperation("KVAP Packet XML passthrough answer too large",
                                        FormatString("part %u answered more than %zu replies or %zu bytes", part,
                                                     kMaxXmlReplies, kMaxXmlReplyText));
            answers += answerText;
        }
        if (code != xmlpart::kBusy)
            break;
        // The fifth busy answer fails without another pause, so a part waits at most four times,
        // 4000 ms in all.
        if (send == kSends)
            FailControllerOperation("KVAP Packet XML passthrough busy",
                                    FormatString("part %u was answered busy %d times", part, kSends));
        // Fails early when the pause would overrun: with 600 ms left, a pause of 1000 ms cannot
        // end in time.
        if (clock.NowMs() + kBusyPauseMs > deadline)
            FailLate(part);
        clock.Pause(kBusyPauseMs);
    }
    reply += answers;
}
