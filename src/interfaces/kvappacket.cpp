/*
 * Numbers KVAP requests, decides whether a received packet answers one, and turns status words
 * into failure texts. The numbering is the one part with state: a replaceable source guarded by a
 * single mutex. The other functions work from their arguments alone, and the texts they return are
 * string literals, so a caller may keep the pointers and must not free them.
 */
#include "interfaces/kvappacket.h"

#include <cstdlib>
#include <mutex>

namespace kvap {

namespace {

std::mutex g_sequenceLock;

// Built on first use, so it also works during another file's static initialisation. It hands out a
// bare reference; callers take g_sequenceLock first.
SequenceSource& Source()
{
    static SequenceSource source;
    return source;
}

}  // namespace

std::uint16_t NextSequence()
{
    std::lock_guard<std::mutex> guard(g_sequenceLock);
    // The source runs with the lock held, so it must not call NextSequence or SetSequenceSource
    // itself: the mutex is not recursive.
    if (Source())
        return Source()();
    return static_cast<std::uint16_t>(std::rand() & 0xFFFF);
}

SequenceSource SetSequenceSource(SequenceSource source)
{
    std::lock_guard<std::mutex> guard(g_sequenceLock);
    SequenceSource previous = std::move(Source());
    Source() = std::move(source);
    return previous;
}

bool AcceptsReply(ReplyRule rule, std::uint16_t requestSequence, std::uint16_t requestCommand,
                  std::uint16_t replySequence, std::uint16_t replyCommand)
{
    const bool sameSequence = requestSequence == replySequence;
    const std::uint16_t answered = static_cast<std::uint16_t>(requestCommand | kReplyBit);
    switch (rule) {
    case ReplyRule::Interface:
        // The reply bit decides whether the sequence counts: for request 0x0072, a reply 0x8072
        // needs the same sequence, while 0x0072 echoed unchanged passes with any.
        return (sameSequence && replyCommand == answered) || replyCommand == requestCommand;
    case ReplyRule::ControllerMain:
        return sameSequence && (replyCommand & ~kReplyBit) == (requestCommand & ~kReplyBit);
    case ReplyRule::Diagnosis:
        return sameSequence && replyCommand == answered;
    case ReplyRule::PlatformDefinition:
    case ReplyRule::XmlPassThrough:
        return true;
    }
    return false;
}

bool LengthFits(const std::uint8_t* record, std::size_t bufferSize)
{
    // Comes before the load, which reads two bytes of the record. With a 12-byte buffer, lengths 8
    // to 12 pass while 7 and 13 fail.
    if (bufferSize < kHeaderSize)
        return false;
    const std::uint16_t length = LoadLittleEndian<std::uint16_t>(record);
    return length >= kHeaderSize && length <= bufferSize;
}

const char* I2cStatusText(std::uint32_t status)
{
    switch (status) {
    case 1:
        return "I2C KVAP Transaction timed out";
    case 2:
        return "Invalid Tavrin Engine in I2C KVAP Transaction";
    case 3:
        return "Invalid Target in I2C KVAP Transaction";
    case 4:
        return "Invalid Read Count in I2C KVAP Transaction";
    case 5:
        return "Invalid Write Count in I2C KVAP Transaction";
    case 6:
        return "Bad Magic Signature in I2C KVAP Transaction";
    default:
        return "Unknown Error Returned from I2C KVAP Transaction";
    }
}

const char* DiagnosisI2cStatusText(std::uint32_t status)
{
    static const char* const texts[] = {
        "I2C Error",    "Not Initialized", "Bus Protocol", "Lost Arbitration", "No ACK From I2C Device",
        "Busy Timeout", "Max Cycle To",    "Missed Stop"};
    if (status == 0 || status == 100)
        return nullptr;
    // 101 picks texts[0], "I2C Error", and 108 picks texts[7], "Missed Stop". Other values, such
    // as 1 to 6, go on to the shared I2C texts.
    if (status >= 101 && status <= 108)
        return texts[status - 101];
    return I2cStatusText(status);
}

const char* LoopbackStatusText(std::uint32_t status)
{
    switch (status) {
    case 1:
        return "bMU Bad magic in Loopback test request";
    case 2:
        return "bMU Bad loopback mode in Loopback test request";
    case 0xFFFFFFFFu:
        return "bMU Loopback test already running";
    default:
        return "Unknown bMU error";
    }
}

const char* IoBitsStatusText(std::uint32_t status)
{
    switch (status) {
    case 1:
        return "IO bits access : bad operation code";
    case 2:
        return "IO bits access : bad index";
    case 3:
        return "IO bits access : failed operation. Try again";
    default:
        return "IO bits access : unknown error";
    }
}

const char* AssetTagStatusText(std::int32_t code)
{
    switch (code) {
    case -4:
        return "BIOS does NOT support wOVA\n";
    case -3:
        return "SMI Not Initialized\n";
    case -2:
        return "Invalid Data Structure\n";
    case -1:
        return "BIOS Interface Timeout\n";
    default:
        return nullptr;
    }
}

}  // namespace kvap
