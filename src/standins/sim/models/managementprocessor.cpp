// The management processor of a simulated machine (see managementprocessor.h and
// docs/machine-format.md for its block's lines).
#include "standins/sim/models/managementprocessor.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "interfaces/kvapguards.h"
#include "interfaces/kvappacket.h"
#include "interfaces/tkrcientrypoints.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/modelchannel.h"
#include "standins/sim/simmachine.h"

namespace {

// Send pads its working copy of a request to this size, which is what lets the answer methods read
// any field without checking the length sent.
constexpr std::size_t kMaxRequest = 4096;
constexpr std::size_t kKeptRequests = 1000;
constexpr std::size_t kMaxImage = 64 * 1024;
// The scripted XML answers are held until asked for, so a block's lines together may
// script only so many.
constexpr std::size_t kMaxXmlAnswers = 100000;
// The shift is done in size_t and gives 67108864 bytes. It bounds the text of all scripted answers
// together, counting each repetition.
constexpr std::size_t kMaxXmlAnswerText = std::size_t{64} << 20;

// F is a field descriptor that supplies the value's type and its byte offset, so a call site
// cannot pair an offset with the wrong width.
template <typename F>
typename F::Type Get(const std::vector<std::uint8_t>& bytes)
{
    return LoadLittleEndian<typename F::Type>(bytes.data() + F::offset);  // bytes hold kMaxRequest
}

// Does not grow the vector: the reply must already be long enough to hold the field.
template <typename F>
void Put(std::vector<std::uint8_t>& bytes, typename F::Type value)
{
    StoreLittleEndian(bytes.data() + F::offset, value);
}

// The guard is taken as a reference to an array so that sizeof gives its 8 bytes. As a plain
// pointer it would give the pointer's size.
bool GuardIs(const std::vector<std::uint8_t>& request, std::size_t offset, const char (&guard)[8])
{
    return std::memcmp(request.data() + offset, guard, sizeof guard) == 0;
}

// A zero-terminated text of at most `size` bytes at `offset`.
std::string TextAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t size)
{
    // A field filled to its last byte has no terminator, so the search stops at `size`.
    const auto* start = reinterpret_cast<const char*>(bytes.data() + offset);
    return std::string(start, strnlen(start, size));
}

// The file a line names, relative to the description's directory.
std::string ImagePath(const DescriptionLine& line, const std::string& name)
{
    // For a description "boards/a.txt" the name "rom.bin" becomes "boards/rom.bin". An absolute
    // name, or a description path without a slash, leaves the name as it is.
    const std::size_t slash = line.file.rfind('/');
    if (!name.empty() && name[0] != '/' && slash != std::string::npos)
        return line.file.substr(0, slash + 1) + name;
    return name;
}

std::vector<std::uint8_t> ReadImage(const DescriptionLine& line, const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        line.Fail("cannot read the image '" + path + "'");
    std::vector<std::uint8_t> bytes;
    char c = 0;
    while (in.get(c)) {
        // Tested before the byte is added, so a file of exactly 65536 bytes passes and one more
        // byte fails. Reading stops there, however large the file is.
        if (bytes.size() == kMaxImage)
            line.Fail("the image '" + path + "' is larger than 64 KB");
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    if (bytes.empty())
        line.Fail("the image '" + path + "' is empty");
    return bytes;
}

}  // namespace

// --- the description block ---

ManagementProcessorModel::I2cDevice& ManagementProcessorModel::Device(const DescriptionLine& line)
{
    // Finds a device that an earlier line made. The lines that use this only adjust a device, so
    // they must follow the one that defines it. Fail must not return, as the iterator is used
    // right after.
    const auto engine = static_cast<std::uint8_t>(line.Number(1, 0xFF));
    const auto address = static_cast<std::uint8_t>(line.Number(2, 0xFF));
    auto found = devices_.find({engine, address});
    if (found == devices_.end())
        line.Fail("no I2C device at engine " + QuoteWord(line.words[1]) + " address " + QuoteWord(line.words[2]));
    return found->second;
}

// Keeps one copy of each file by its resolved path, so several devices can name the same image
// while it is read and charged to the budget once.
const std::vector<std::uint8_t>& ManagementProcessorModel::Image(const DescriptionLine& line, const std::string& name)
{
    const std::string path = ImagePath(line, name);
    const auto found = images_.find(path);
    if (found != images_.end())
        return found->second;
    std::vector<std::uint8_t> bytes = ReadImage(line, path);
    line.Charge(bytes.size());
    return images_.emplace(path, std::move(bytes)).first->second;
}

// Each device holds its own bytes (writes change them): they count against the
// description's budget, and what they replace is given back.
void ManagementProcessorModel::SetDeviceBytes(const DescriptionLine& line, I2cDevice& device,
                                              const std::vector<std::uint8_t>& bytes)
{
    // The old bytes are given back and dropped before the new ones are charged. Replacing 256
    // bytes by 512 then needs room for 256 more, and if Charge fails, the budget still agrees with
    // what the device holds.
    line.Refund(device.bytes.size());
    device.bytes.clear();
    line.Charge(bytes.size());
    device.bytes = bytes;
}

// Handles two groups of keys. The first three create a device or redefine the one at that address;
// the others set a count on a device that must already exist.
void ManagementProcessorModel::ParseI2cLine(const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    if (line.words.size() < 4)
        line.Fail(QuoteWord(key) + " takes an engine, an address and more");
    const auto at = std::make_pair(static_cast<std::uint8_t>(line.Number(1, 0xFF)),
                                   static_cast<std::uint8_t>(line.Number(2, 0xFF)));
    if (key == "i2c-registers" || key == "i2c-eeprom" || key == "i2c-power") {
        // The index operator makes the device when it is new, so several i2c-power lines for one
        // address build up a single device.
        I2cDevice& device = devices_[at];
        if (key == "i2c-registers") {
            device.kind = I2cDevice::Kind::Registers;
            SetDeviceBytes(line, device, line.HexBytes(3));
        } else if (key == "i2c-eeprom") {
            line.ExpectWords(4, 5);
            device.kind = I2cDevice::Kind::Eeprom;
            SetDeviceBytes(line, device, Image(line, line.words[3]));
            if (line.words.size() == 5) {
                // Both words mean a two-byte address and differ only in which byte comes first on
                // the wire.
                if (line.words[4] != "wide" && line.words[4] != "wide-low-first")
                    line.Fail("an EEPROM's address is 'wide' or 'wide-low-first'");
                device.addressBytes = 2;
                device.lowByteFirst = line.words[4] == "wide-low-first";
            }
        } else {
            line.ExpectWords(5, 5);
            device.kind = I2cDevice::Kind::Power;
            // One line gives one value, stored under the command byte that AnswerI2c looks up.
            device.powerValues[static_cast<std::uint8_t>(line.Number(3, 0xFF))] =
                static_cast<std::uint16_t>(line.Number(4, 0xFFFF));
        }
        return;
    }
    // An unknown key is reported last, after the word count, the device and the number have been
    // checked.
    line.ExpectWords(4, 4);
    I2cDevice& device = Device(line);
    const auto count = static_cast<std::uint32_t>(line.Number(3, 100000));
    if (key == "i2c-busy")
        device.busy = count;
    else if (key == "i2c-write-polls")
        device.writePolls = count;
    else if (key == "i2c-bad-checksum")
        device.badChecksums = count;
    else
        line.Fail("unknown key " + QuoteWord(key) + " in a management-processor block");
}

// Builds the records part of the table in the order of the lines. Finish later puts the header in
// front and the end record behind.
void ManagementProcessorModel::ParsePlatDefLine(const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    if (key == "platdef-version") {
        line.ExpectWords(3, 3);
        platMajor_ = static_cast<std::uint8_t>(line.Number(1, 0xFF));
        platMinor_ = static_cast<std::uint8_t>(line.Number(2, 0xFF));
    } else if (key == "platdef-record") {
        if (line.words.size() < 3)
            line.Fail("'platdef-record' takes a type, an id and the record's bytes");
        const std::vector<std::uint8_t> content = line.HexBytes(3);
        PlatDefRecord record;
        record.type = static_cast<std::uint8_t>(line.Number(1, 0xFE));
        record.id = static_cast<std::uint16_t>(line.Number(2, 0xFFFF));
        // Four header bytes plus the content, rounded up to a multiple of 16 because the length
        // byte counts 16-byte units. Content of 12 bytes gives 16, and 13 bytes give 32.
        record.size = (4 + content.size() + 15) / 16 * 16;
        // The length byte can state at most 255 units, which is 4080 bytes with the four header
        // bytes included.
        if (record.size > 0xFF * 16)
            line.Fail("a record holds at most 4080 bytes");
        // Counted from the first record for now; Finish adds the header's size.
        record.offset = table_.size();
        // Growing with zeros first supplies the padding behind the content copied below.
        table_.resize(table_.size() + record.size, 0);
        table_[record.offset] = record.type;
        table_[record.offset + 1] = static_cast<std::uint8_t>(record.size / 16);
        StoreLittleEndian(table_.data() + record.offset + 2, record.id);
        std::copy(content.begin(), content.end(), table_.begin() + static_cast<long>(record.offset + 4));
        records_.push_back(record);
    } else if (key == "platdef-raw") {
        // Raw bytes go into the table but not into records_, so the header's record count, the
        // record list and the lookup by id do not know of them. They are not padded either: the
        // next record starts directly behind them.
        const std::vector<std::uint8_t> raw = line.HexBytes(1);
        table_.insert(table_.end(), raw.begin(), raw.end());
    } else if (key == "platdef-list-page") {
        line.ExpectWords(2, 2);
        listPage_ = line.Number(1, 1000);
    } else if (key == "platdef-list-loops") {
        line.ExpectWords(1, 1);
        listLoops_ = true;
    } else {
        line.Fail("unknown key " + QuoteWord(key) + " in a management-processor block");
    }
}

// Takes one line of the block and chooses by its first word. Keys starting with "i2c-" or
// "platdef-" go to their own parsers, which also refuse unknown keys of their group.
void ManagementProcessorModel::ParseLine(const DescriptionLine& line)
{
    const std::string& key = line.words[0];
    auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(line.Number(i, 0xFF)); };
    if (key == "firmware") {
        line.ExpectWords(3, 3);
        major_ = byteAt(1);
        minor_ = byteAt(2);
    } else if (key == "generation") {
        line.ExpectWords(2, 2);
        generation_ = static_cast<std::uint32_t>(line.Number(1, 0xFFFFFFFF));
    } else if (key == "board-class" || key == "application" || key == "status-flag") {
        // The three keys have the same shape, so one assignment serves them: the conditional below
        // selects the field to write.
        line.ExpectWords(2, 2);
        (key == "board-class" ? boardClass_ : key == "application" ? application_ : statusFlag_) = byteAt(1);
    } else if (key == "io-bits") {
        line.ExpectWords(4, 4);
        // Keyed by operation and index, the same pair AnswerIoBits reads from a request.
        ioBits_[{static_cast<std::uint32_t>(line.Number(1, 0xFFFFFFFF)),
                 static_cast<std::uint32_t>(line.Number(2, 0xFFFFFFFF))}] = byteAt(3);
    } else if (key == "engines") {
        line.ExpectWords(2, 2);
        // The limit is a count, not a number: 256 admits the engines 0 to 255, all that a
        // request's engine byte can name.
        engines_ = static_cast<std::uint32_t>(line.Number(1, 256));
    } else if (key.rfind("i2c-", 0) == 0) {
        ParseI2cLine(line);
    } else if (key == "eeprom") {
        const std::vector<std::uint8_t> bytes = line.HexBytes(1);
        if (bytes.size() > eeprom_.size())
            line.Fail("the processor's EEPROM holds 128 bytes");
        // A shorter list fills only the front and leaves the remaining bytes as they were.
        std::copy(bytes.begin(), bytes.end(), eeprom_.begin());
    } else if (key == "loopback") {
        line.ExpectWords(7, 7);
        // The order is that of AnswerLoopback: error, running, sent, received, bad, discarded.
        for (std::size_t i = 0; i < 6; ++i)
            loopback_[i] = static_cast<std::uint32_t>(line.Number(i + 1, 0xFFFFFFFF));
        loopbackSet_ = true;
    } else if (key == "login") {
        line.ExpectWords(6, 6);
        logins_.push_back({line.words[1], line.words[2], static_cast<std::uint32_t>(line.Number(3, 0xFFFFFFFF)),
                           static_cast<std::uint32_t>(line.Number(4, 0xFFFFFFFF)),
                           static_cast<std::uint32_t>(line.Number(5, 0xFFFFFFFF))});
    } else if (key == "asset-tag") {
        line.ExpectWords(2, 2);
        // One byte of the field is kept for the terminating zero, so the longest tag is one
        // shorter than kTagSize.
        if (line.words[1].size() >= kvap::assettag::kTagSize)
            line.Fail("an asset tag holds at most 35 characters");
        assetTag_ = line.words[1];
    } else if (key == "asset-tag-lock") {
        line.ExpectWords(2, 2);
        assetLock_ = static_cast<std::uint32_t>(line.Number(1, 0xFFFFFFFF));
    } else if (key == "asset-tag-error") {
        line.ExpectWords(2, 2);
        // Read as an unsigned number and then reinterpreted, so a negative code is written in its
        // 32-bit form: 0xFFFFFFFE becomes -2.
        assetError_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(line.Number(1, 0xFFFFFFFF)));
    } else if (key == "asset-tag-support") {
        line.ExpectWords(4, 4);
        // In order: the feature-supported value, the function-supported value and the
        // function-successful value of an asset tag reply.
        for (std::size_t i = 0; i < 3; ++i)
            assetSupport_[i] = static_cast<std::uint32_t>(line.Number(i + 1, 0xFFFFFFFF));
    } else if (key.rfind("platdef-", 0) == 0) {
        ParsePlatDefLine(line);
    } else if (key == "xml-reply" || key == "xml-replies" || key == "xml-reply-file") {
        // xml-reply CODE ["TEXT"], xml-replies COUNT CODE ["TEXT"], xml-reply-file CODE FILE
        const std::size_t first = key == "xml-replies" ? 2 : 1;
        // `first` is the index of the code. This gives 2 to 3 words for xml-reply, 3 to 4 for
        // xml-replies, and exactly 3 for xml-reply-file, whose file name is not optional.
        line.ExpectWords(first + 1 + (key == "xml-reply-file"), first + 2);
        const std::size_t count = first == 1 ? 1 : static_cast<std::size_t>(line.Number(1, kMaxXmlAnswers));
        std::string text = line.words.size() == first + 2 ? line.words[first + 1] : "";
        if (key == "xml-reply-file") {
            const std::vector<std::uint8_t> bytes = ReadImage(line, ImagePath(line, text));
            text.assign(bytes.begin(), bytes.end());
        }
        if (text.size() > kvap::xmlpart::kReplySize - kvap::xmlpart::kReplyText)
            line.Fail("an XML reply part holds at most 2048 characters");
        // Subtracting from the limit cannot wrap, as this same check keeps the list from growing
        // past it. The text check below works in the same way.
        if (count > kMaxXmlAnswers - xmlReplies_.size())
            line.Fail("a block scripts at most " + std::to_string(kMaxXmlAnswers) + " XML answers");
        if (count * text.size() > kMaxXmlAnswerText - xmlReplyText_)
            line.Fail("the scripted XML answers hold at most 64 MB of text");
        // Must precede the insertion, which moves the text away.
        xmlReplyText_ += count * text.size();
        xmlReplies_.insert(xmlReplies_.end(), count,
                           {static_cast<std::uint32_t>(line.Number(first, 0xFFFFFFFF)), std::move(text)});
    } else if (key == "fault-after") {
        // fault-after SKIP KIND COUNT [COMMAND [VALUE]]
        if (line.words.size() < 2)
            line.Fail("'fault-after' takes a count of occasions and a fault");
        // Rewrites the line as a plain fault and parses that, so both keys share their checks.
        // "fault-after 2 send 1" loses its first word, and the 2 is then overwritten to give
        // "fault send 1".
        DescriptionLine fault = line;
        fault.words.erase(fault.words.begin(), fault.words.begin() + 1);
        fault.words[0] = "fault";
        ParseLine(fault);
        // The nested call added exactly one fault at the end, and its skip count is set here.
        faults_.back().skip = static_cast<std::uint32_t>(line.Number(1, 1000000));
    } else if (key == "fault") {
        static const char* const kinds[] = {
            "initialize",     "create",       "send",        "receive",    "close",    "send-full",   "receive-empty",
            "wrong-sequence", "no-reply-bit", "stale-reply", "lost-reply", "bad-size", "reply-status"};
        line.ExpectWords(3, 5);
        if (std::find(std::begin(kinds), std::end(kinds), line.words[1]) == std::end(kinds))
            line.Fail("unknown fault " + QuoteWord(line.words[1]));
        // Without the optional words the command is 0, which TakeFault matches with any command,
        // and the value is 1.
        Fault fault{line.words[1], static_cast<std::uint32_t>(line.Number(2, 1000000)), 0, 1};
        if (line.words.size() > 3)
            fault.command = static_cast<std::uint16_t>(line.Number(3, 0x7FFF));
        if (line.words.size() > 4)
            fault.value = static_cast<std::uint32_t>(line.Number(4, 0xFFFFFFFF));
        faults_.push_back(fault);
    } else {
        line.Fail("unknown key " + QuoteWord(key) + " in a management-processor block");
    }
}

// Must run once, after the block's last line. It turns the collected records into the finished
// table, and a second run would shift the offsets again and add another header.
void ManagementProcessorModel::Finish(const DescriptionLine&)
{
    // The table: its header first, itself a record (type 0, 112 bytes) so that a walk
    // from offset 0 passes over it; the end record last.
    kvap::PlatDefTableHeader header;
    // The length is stored in 16-byte units, so 112 bytes are written as 7.
    header.Set<kvap::platdefrecord::Length16>(static_cast<std::uint8_t>(header.size() / 16));
    header.Set<kvap::platdefheader::MajorVersion>(platMajor_);
    header.Set<kvap::platdefheader::MinorVersion>(platMinor_);
    header.Set<kvap::platdefheader::RecordCount>(static_cast<std::uint32_t>(records_.size()));
    // The header is inserted in front of the records below, which moves each of them by its size.
    // Without this, lookups and patches would land in the wrong place.
    for (PlatDefRecord& record : records_)
        record.offset += kvap::platdef::kHeaderSize;
    std::vector<std::uint8_t> end(16, 0);
    // The end record is one 16-byte unit with the id 0xFFFF. It is not entered in records_, so the
    // record count leaves it out.
    end[0] = kvap::platdef::kEndOfTable;
    end[1] = 1;
    StoreLittleEndian(end.data() + 2, std::uint16_t{0xFFFF});
    table_.insert(table_.end(), end.begin(), end.end());
    // The end record is already in the table and the header is not yet, hence the sum. A single
    // 16-byte record gives 16 + 16 + 112 = 144.
    header.Set<kvap::platdefheader::TotalSize>(static_cast<std::uint32_t>(table_.size() + header.size()));
    table_.insert(table_.begin(), header.data(), header.data() + header.size());
}

std::unique_ptr<DeviceChannel> ManagementProcessorModel::Open(SimMachine& machine, const std::string& name)
{
    if (name != kTkrciDevice)
        return nullptr;
    // Each open gives a new channel object over this same model, so faults, queues and device
    // contents are shared by all openers.
    return std::make_unique<ModelChannel<ManagementProcessorModel>>(machine, *this);
}

// Points at the device's live bytes, so later I2C writes show through it. Null means there is no
// such device.
const std::vector<std::uint8_t>* ManagementProcessorModel::I2cBytes(std::uint8_t engine, std::uint8_t address) const
{
    auto found = devices_.find({engine, address});
    return found == devices_.end() ? nullptr : &found->second.bytes;
}

// Asks whether a fault strikes now and counts the occasion. The first live entry that matches
// decides, and later ones are not consulted in that call. With skip 2 and a count of 1, the first
// two occasions pass, the third is hit and the fourth passes. `value` is written only on a hit.
bool ManagementProcessorModel::TakeFault(const std::string& kind, std::uint16_t command, std::uint32_t* value)
{
    for (Fault& fault : faults_) {
        if (fault.kind == kind && fault.remaining > 0 && (fault.command == 0 || fault.command == command)) {
            if (fault.skip > 0) {
                --fault.skip;
                return false;
            }
            --fault.remaining;
            if (value)
                *value = fault.value;
            return true;
        }
    }
    return false;
}

// --- the library calls ---

std::uint32_t ManagementProcessorModel::Call(SimMachine& machine, std::uint32_t code, const std::uint8_t* input,
                                             std::uint32_t inputSize, std::uint8_t* output, std::uint32_t outputSize,
                                             std::uint32_t& returned)
{
    using namespace tkrciwire;
    // Errors travel on two levels. A malformed call returns EINVAL and writes no output; otherwise
    // the call returns 0 and the library's own result is in the outcome block at the start of the
    // output.
    returned = 0;
    // Counted before any check, so refused calls are included.
    ++calls_[code];
    OutcomeBlock outcome;
    if (outputSize < outcome.size())
        return EINVAL;
    std::uint32_t status = 0, value = 0;
    tkrciwire::ChannelBlock channelBlock;
    // Input too short to hold a channel block is treated as channel 0.
    const bool hasChannel = inputSize >= channelBlock.size();
    if (hasChannel)
        std::memcpy(channelBlock.data(), input, channelBlock.size());
    const std::uint32_t channel = hasChannel ? channelBlock.Get<Channel>() : 0;
    const bool known = channels_.count(channel) != 0;
    // Captures by reference, so it reports the status at the time it is called and must come after
    // the status is set.
    auto journal = [&](const std::string& what) {
        machine.trace().Write([&] {
            return "tkrci-" + what + " channel " + std::to_string(channel) + " status " + std::to_string(status);
        });
    };

    switch (code) {
    case kInitialize:
        status = TakeFault("initialize", 0) ? kFailed : 0;
        // A failed initialize does not undo an earlier successful one.
        initialized_ = initialized_ || status == 0;
        journal("initialize");
        break;
    case kCreate:
        // The initialized check comes first, so a create refused for that reason does not use up a
        // "create" fault.
        status = !initialized_ ? kNotInitialized : TakeFault("create", 0) ? kFailed : 0;
        if (status == 0) {
            value = nextChannel_++;
            // Naming the key adds an empty queue, and having an entry in this map is what makes a
            // channel known.
            channels_[value];
        }
        journal("create " + std::to_string(value));
        break;
    case kSend:
        status =
            !known ? kBadHandle : Send(machine, channel, input + channelBlock.size(), inputSize - channelBlock.size());
        // The number of bytes accepted, not counting the channel block in front of the packet.
        value = status == 0 ? inputSize - channelBlock.size() : 0;
        break;
    case kReceive: {
        if (!known) {
            status = kBadHandle;
            journal("receive 0");
            break;
        }
        auto& queue = channels_[channel];
        // Both faults leave the reply queued, so a later receive still gets it. An empty queue
        // answers by itself and uses up no "receive-empty" occasion.
        if (TakeFault("receive", 0)) {
            status = kFailed;
        } else if (queue.empty() || TakeFault("receive-empty", 0)) {
            status = tkrci::kReceiveQueueEmpty;
        } else if (queue.front().size() > outputSize - outcome.size()) {
            status = kBufferTooSmall;
            // A reply that does not fit is dropped, so calling again with a larger buffer gets the
            // next reply, not this one.
            queue.pop_front();
        } else {
            const std::vector<std::uint8_t>& reply = queue.front();
            std::memcpy(output + outcome.size(), reply.data(), reply.size());
            value = static_cast<std::uint32_t>(reply.size());
            // Holds only the reply's size here; the outcome block is added after the switch. For a
            // 12-byte reply the value is 12, and returned ends up 12 larger than the block.
            returned = value;
            queue.pop_front();
        }
        journal("receive " + std::to_string(value));
        break;
    }
    case kClose:
        status = !known ? kBadHandle : TakeFault("close", 0) ? kFailed : 0;
        // Runs even when the "close" fault makes the call report failure, so the channel and its
        // undelivered replies are gone either way.
        channels_.erase(channel);
        journal("close");
        break;
    default:
        return EINVAL;
    }
    outcome.Set<Status>(status);
    outcome.Set<Value>(value);
    std::memcpy(output, outcome.data(), outcome.size());
    returned += outcome.size();
    return 0;
}

// Takes one packet and queues its replies on the channel; nothing is handed back until a receive.
// The return value is a library status for the outcome block, not an errno value.
std::uint32_t ManagementProcessorModel::Send(SimMachine& machine, std::uint32_t channel, const std::uint8_t* packet,
                                             std::uint32_t size)
{
    if (size < kvap::kHeaderSize || size > kMaxRequest)
        return tkrciwire::kFailed;
    std::vector<std::uint8_t> request(packet, packet + size);
    request.resize(kMaxRequest, 0);  // every field offset reads inside
    const std::uint16_t command = Get<kvap::Command>(request);
    machine.trace().Write([&] {
        return "tkrci-send channel " + std::to_string(channel) + " command " + MachineTrace::Hex(command) + " seq " +
               MachineTrace::Hex(Get<kvap::Sequence>(request)) + " " + std::to_string(size);
    });
    // These faults strike before the request is recorded or acted on, so a refused send changes no
    // device and does not appear in requests_.
    if (TakeFault("send", command))
        return tkrciwire::kFailed;
    if (TakeFault("send-full", command))
        return tkrci::kSendQueueFull;
    // Keeps the packet as sent, without the zero padding of the working copy.
    requests_.emplace_back(packet, packet + size);
    if (requests_.size() > kKeptRequests)
        requests_.pop_front();

    std::vector<std::vector<std::uint8_t>> replies;
    // An XML part can bring no reply or several. The other commands bring exactly one.
    if (command == kvap::kXmlPart)
        replies = AnswerXmlPart(request);
    else
        replies.push_back(Answer(request));
    auto& queue = channels_[channel];
    for (std::vector<std::uint8_t>& reply : replies) {
        // Before the stale and lost faults, so the reply kept for later use has its full header.
        Patch(reply, request);
        std::vector<std::uint8_t>& last = lastReplies_[command];
        if (TakeFault("stale-reply", command)) {
            // The stale reply is the previous one to this command, on whichever channel that was.
            // If there is none yet, it is this reply with the sequence one lower: 5 becomes 4, and
            // 0 becomes 65535. It is queued ahead of the real reply.
            std::vector<std::uint8_t> stale = last.empty() ? reply : last;
            if (last.empty())
                StoreLittleEndian(stale.data() + kvap::Sequence::offset,
                                  static_cast<std::uint16_t>(Get<kvap::Sequence>(request) - 1));
            queue.push_back(std::move(stale));
        }
        // Remembered even when the reply is then lost, so a lost reply can turn up later as a
        // stale one. The copy has to be made before the move below.
        last = reply;
        if (!TakeFault("lost-reply", command))
            queue.push_back(std::move(reply));
    }
    return 0;
}

// The header of a reply and the faults that damage it.
void ManagementProcessorModel::Patch(std::vector<std::uint8_t>& reply, const std::vector<std::uint8_t>& request)
{
    // Runs once per reply, so an XML part with three replies gives each fault here three
    // occasions.
    const std::uint16_t command = Get<kvap::Command>(request);
    std::uint16_t sequence = Get<kvap::Sequence>(request);
    std::uint16_t answered = static_cast<std::uint16_t>(command | kvap::kReplyBit);
    std::uint16_t length = static_cast<std::uint16_t>(reply.size());
    if (TakeFault("wrong-sequence", command))
        ++sequence;
    if (TakeFault("no-reply-bit", command))
        answered = command;
    // Only the stated length is wrong; the reply keeps its real number of bytes.
    if (TakeFault("bad-size", command))
        length = 0xFFFF;
    std::uint32_t status = 0;
    if (TakeFault("reply-status", command, &status)) {
        // The I/O bits reply has its status at an offset of its own.
        const std::size_t at = command == kvap::kIoBits ? kvap::iobits::IoStatus::offset : kvap::Status::offset;
        StoreLittleEndian(reply.data() + at, status);
    }
    // Written last over whatever the reply holds there, since the I2C and I/O bits replies begin
    // as copies of the request, header included.
    StoreLittleEndian(reply.data() + kvap::Length::offset, length);
    StoreLittleEndian(reply.data() + kvap::Sequence::offset, sequence);
    StoreLittleEndian(reply.data() + kvap::Command::offset, answered);
}

std::vector<std::uint8_t> ManagementProcessorModel::Answer(const std::vector<std::uint8_t>& request)
{
    // The length the packet states in its header, not the number of bytes sent. Some commands have
    // two request forms, which only this length tells apart.
    const std::size_t size = Get<kvap::Length>(request);
    switch (Get<kvap::Command>(request)) {
    case kvap::kGetStatus:
        return AnswerGetStatus();
    case kvap::kResetUsers: {
        std::vector<std::uint8_t> reply(kvap::ResetUsersReply::kSize, 0);
        Put<kvap::Status>(reply, GuardIs(request, kvap::resetusers::kConfirmation, kvap::kResetConfirmation) ? 0 : 1);
        return reply;
    }
    case kvap::kEepromBlock:
        return AnswerEeprom(request, size);
    case kvap::kI2c:
        return AnswerI2c(request);
    case kvap::kLoopback:
        return AnswerLoopback(request);
    case kvap::kLogin:
        return AnswerLogin(request);
    case kvap::kCliConfiguration:
        // A reply of zeros reports success, as its status field is 0.
        return std::vector<std::uint8_t>(kvap::CliReply::kSize, 0);
    case kvap::kIoBits:
        return AnswerIoBits(request);
    case kvap::kAssetTag:
        return AnswerAssetTag(request, size);
    case kvap::kPlatformDefinition:
        return AnswerPlatDef(request);
    default: {
        std::vector<std::uint8_t> reply(12, 0);
        Put<kvap::Status>(reply, 0xFFFFFFFFu);  // a command this processor does not know
        return reply;
    }
    }
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerGetStatus()
{
    using namespace kvap::getstatus;
    std::vector<std::uint8_t> reply(kvap::GetStatusReply::kSize, 0);
    // The major number takes the high byte: 2 and 0x25 give 0x0225.
    Put<FirmwareVersion>(reply, static_cast<std::uint16_t>(major_ << 8 | minor_));
    Put<HardwareGeneration>(reply, generation_);
    Put<BoardClass>(reply, boardClass_);
    Put<StatusFlag>(reply, statusFlag_);
    Put<Application>(reply, application_);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerEeprom(const std::vector<std::uint8_t>& request,
                                                                 std::size_t size)
{
    using namespace kvap::eeprom;
    std::vector<std::uint8_t> reply(kvap::EepromReply::kSize, 0);
    // The controller form is recognized by its length alone. It is treated as a write without
    // looking at an operation, and it has its own guard and its own place for the block.
    const bool controllerForm = size == kvap::ControllerEepromRequest::kSize;
    std::uint32_t status = 0;
    if (!GuardIs(request, kGuard, controllerForm ? kvap::kGuardA : kvap::kGuardB)) {
        // A wrong guard is refused before the stored bytes are touched.
        status = 6;
    } else if (controllerForm || Get<Operation>(request) == kWrite) {
        const std::size_t from = controllerForm ? kControllerBlock : kInterfaceBlock;
        std::copy_n(request.begin() + static_cast<long>(from), kBlockSize, eeprom_.begin());
    } else if (Get<Operation>(request) == kRead) {
        std::copy(eeprom_.begin(), eeprom_.end(), reply.begin() + kReplyBlock);
    } else {
        status = 1;
    }
    Put<kvap::Status>(reply, status);
    return reply;
}

// Performs one transfer: the bytes to write first, then the read, both at the device's pointer,
// which lasts from one request to the next. The reply begins as a copy of the request, with its
// data cleared and a read count of 0 that only success replaces.
std::vector<std::uint8_t> ManagementProcessorModel::AnswerI2c(const std::vector<std::uint8_t>& request)
{
    using namespace kvap::i2c;
    std::vector<std::uint8_t> reply(request.begin(), request.begin() + kvap::I2cPacket::kSize);
    const std::uint8_t engine = Get<Engine>(request);
    const auto address = static_cast<std::uint8_t>(Get<Address>(request));
    const std::uint8_t writes = Get<WriteCount>(request), reads = Get<ReadCount>(request);
    std::fill(reply.begin() + kData, reply.end(), 0);
    Put<ReadCount>(reply, 0);
    // Returns a copy of the reply as it stands, so the echoed fields remain and the data is still
    // zero.
    auto fail = [&](std::uint32_t status) {
        Put<kvap::Status>(reply, status);
        return reply;
    };
    if (!GuardIs(request, kGuard, kvap::kGuardA))
        return fail(6);
    // The checks run from guard to engine, device, read count and write count, and the busy count
    // comes last. A request refused for its form therefore does not use up a busy answer.
    if (engine >= engines_)
        return fail(2);
    auto found = devices_.find({engine, address});
    if (found == devices_.end())
        return fail(3);
    if (reads > kMaxData)
        return fail(4);
    if (writes > kMaxData)
        return fail(5);
    I2cDevice& device = found->second;
    if (device.busy > 0) {
        --device.busy;
        return fail(1);
    }
    // A transfer without any bytes is a poll for the end of a write. With i2c-write-polls 3, three
    // polls after a write fail and the fourth succeeds. Transfers that carry bytes are not held
    // back by this count.
    if (writes == 0 && reads == 0 && device.pendingPolls > 0) {
        --device.pendingPolls;
        return fail(1);
    }
    const std::uint8_t* data = request.data() + kData;
    if (device.kind == I2cDevice::Kind::Power) {
        // The first byte written selects the value; without one, command 0 is read. A command not
        // listed answers 0.
        auto value = device.powerValues.find(writes > 0 ? data[0] : 0);
        const std::uint16_t v = value == device.powerValues.end() ? 0 : value->second;
        reply[kData] = static_cast<std::uint8_t>(v);
        reply[kData + 1] = static_cast<std::uint8_t>(v >> 8);
        // Makes the three bytes add up to 0 modulo 256. The value 0x1234 is sent as 0x34, 0x12 and
        // then 0x100 - 0x46 = 0xBA.
        reply[kData + 2] = static_cast<std::uint8_t>(0x100 - ((reply[kData] + reply[kData + 1]) & 0xFF));
        if (device.badChecksums > 0) {
            --device.badChecksums;
            // Flipping one bit is enough to break that sum.
            reply[kData + 2] ^= 1;
        }
        Put<ReadCount>(reply, reads);
        return reply;
    }
    std::size_t used = 0;
    // The first bytes written set the pointer. A request that only reads leaves it alone and so
    // continues where the last transfer ended.
    if (writes >= device.addressBytes) {
        device.pointer = data[0];
        // The bytes 0x01 0x20 mean address 0x0120, or 0x2001 when the low byte comes first.
        if (device.addressBytes == 2)
            device.pointer = device.lowByteFirst ? (data[0] | data[1] << 8) : (data[0] << 8 | data[1]);
        used = device.addressBytes;
    }
    const std::size_t size = device.bytes.size();
    // Addresses wrap at the end of the device: with 256 bytes, writing two from address 255
    // changes bytes 255 and 0. Testing the size keeps the remainder from dividing by zero.
    for (std::size_t i = used; i < writes && size > 0; ++i)
        device.bytes[device.pointer++ % size] = data[i];
    for (std::size_t i = 0; i < reads && size > 0; ++i)
        reply[kData + i] = device.bytes[device.pointer++ % size];
    // Only a transfer that wrote data starts the polling count. One that merely set the address
    // does not.
    if (writes > used)
        device.pendingPolls = device.writePolls;
    Put<ReadCount>(reply, reads);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerLoopback(const std::vector<std::uint8_t>& request)
{
    using namespace kvap::loopback;
    std::vector<std::uint8_t> reply(kvap::LoopbackReply::kSize, 0);
    if (!GuardIs(request, kGuard, kvap::kGuardA)) {
        Put<Err>(reply, 1);
        return reply;
    }
    const std::uint32_t packets = Get<Packets>(request);
    // Unless a loopback line gives the numbers, the test appears finished and clean: all packets
    // asked for were sent and received, with none bad or discarded.
    const std::uint32_t values[6] = {0, 0, packets, packets, 0, 0};
    const std::uint32_t* answer = loopbackSet_ ? loopback_ : values;
    Put<Err>(reply, answer[0]);
    Put<Running>(reply, answer[1]);
    Put<Sent>(reply, answer[2]);
    Put<Received>(reply, answer[3]);
    Put<Bad>(reply, answer[4]);
    Put<Discarded>(reply, answer[5]);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerLogin(const std::vector<std::uint8_t>& request)
{
    using namespace kvap::login;
    std::vector<std::uint8_t> reply(kvap::LoginReply::kSize, 0);
    // The fields are cut at their first zero byte, so whatever follows it does not affect the
    // comparison.
    const std::string user = TextAt(request, kUser, kFieldSize);
    const std::string password = TextAt(request, kPassword, kFieldSize);
    // Both texts must match exactly, and the first login listed wins. On failure the handle, type
    // and mask stay 0.
    auto found = std::find_if(logins_.begin(), logins_.end(),
                              [&](const Login& l) { return l.user == user && l.password == password; });
    if (found == logins_.end()) {
        Put<ErrorCode>(reply, 1);
        return reply;
    }
    Put<Handle>(reply, found->handle);
    Put<Type>(reply, found->type);
    Put<PrivilegeMask>(reply, found->mask);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerIoBits(const std::vector<std::uint8_t>& request)
{
    using namespace kvap::iobits;
    // Starting from the request echoes its operation and index back; the value is cleared so that
    // the caller's own is not returned as an answer.
    std::vector<std::uint8_t> reply(request.begin(), request.begin() + kvap::IoBitsPacket::kSize);
    const std::uint32_t operation = Get<Operation>(request), index = Get<Index>(request);
    Put<Value>(reply, 0);
    // The packet does not say whether a GPO operation reads or writes: it answers the
    // table's value when there is one, and a write is seen in the requests kept.
    const bool output = operation == kGpo || operation == kOp5;
    // An operation outside the known ones answers status 1 without looking at the table.
    if (!output && operation != kMemId && operation != kGpi && operation != kOp3 && operation != kOp10) {
        Put<IoStatus>(reply, 1);
        return reply;
    }
    auto found = ioBits_.find({operation, index});
    if (found != ioBits_.end())
        Put<Value>(reply, found->second);
    else if (!output)
        Put<IoStatus>(reply, 2);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerAssetTag(const std::vector<std::uint8_t>& request,
                                                                   std::size_t size)
{
    using namespace kvap::assettag;
    // Lock and tag requests differ in length and have replies of different sizes. A function sent
    // in the other form is answered as not successful.
    const bool lockForm = size == kvap::AssetLockRequest::kSize;
    std::vector<std::uint8_t> reply(lockForm ? kvap::AssetLockReply::kSize : kvap::AssetTagReply::kSize, 0);
    std::int32_t error = assetError_;
    // A wrong signature takes precedence over the error set by the block.
    if (Get<Signature>(request) != kvap::kAssetTagSignature)
        error = -2;
    Put<ErrorCode>(reply, error);
    // With an error the remaining fields stay 0, and neither the tag nor the lock changes.
    if (error != 0)
        return reply;
    const std::uint32_t function = Get<Function>(request);
    std::uint32_t successful = assetSupport_[2];
    if (lockForm && function == kLock) {
        assetLock_ = Get<RequestLock>(request);
        Put<ReplyLock>(reply, assetLock_);
    } else if (!lockForm && function == kWriteTag) {
        // Any lock value other than 0 blocks writing. The error code is still 0 then, so the
        // caller has to look at the function-successful field.
        if (assetLock_ != 0)
            successful = 0;
        else
            assetTag_ = TextAt(request, kRequestTag, kTagSize - 1);
    } else if (!lockForm && function == kReadTag) {
        // The reply was made of zeros and the tag is shorter than its field, which leaves the text
        // terminated.
        std::copy(assetTag_.begin(), assetTag_.end(), reply.begin() + kReplyTag);
    } else {
        successful = 0;
    }
    Put<FeatureSupported>(reply, assetSupport_[0]);
    Put<RevisionSupported>(reply, 1);
    Put<FunctionSupported>(reply, assetSupport_[1]);
    Put<FunctionRevisionSupported>(reply, 1);
    Put<FunctionSuccessful>(reply, successful);
    return reply;
}

std::vector<std::uint8_t> ManagementProcessorModel::AnswerPlatDef(const std::vector<std::uint8_t>& request)
{
    using namespace kvap::platdef;
    std::vector<std::uint8_t> reply(kvap::PlatDefReply::kSize, 0);
    std::uint8_t* data = reply.data() + kData;
    const std::size_t room = reply.size() - kData;
    std::uint32_t status = 0;
    // Finds the first record with the id, so a second one with the same id is reachable only
    // through the list or the raw table.
    auto record = [&](std::uint16_t id) {
        return std::find_if(records_.begin(), records_.end(), [&](const PlatDefRecord& r) { return r.id == id; });
    };
    switch (Get<SubCommand>(request)) {
    case kTableData: {
        const std::size_t length = Get<DataLength>(request), offset = Get<TableOffset>(request);
        if (length > room) {
            status = 4;
            break;
        }
        // Reading past the end of the table is not an error: the missing bytes stay 0 and the
        // status is 0. A caller finds the end by the end record or the header's total size.
        for (std::size_t i = 0; i < length && offset + i < table_.size(); ++i)
            data[i] = table_[offset + i];
        break;
    }
    case kRecordList: {
        // With five records and a page of 2, start 0 gives two entries and next index 2, while
        // start 4 gives one entry and the end mark.
        const std::size_t start = Get<Index>(request), page = std::min(listPage_, kMaxEntries);
        std::size_t count = 0;
        for (std::size_t i = start; i < records_.size() && count < page; ++i, ++count) {
            // An entry holds the type in byte 0 and the id from byte 2; the byte between stays 0.
            data[count * kEntrySize] = records_[i].type;
            StoreLittleEndian(data + count * kEntrySize + 2, records_[i].id);
        }
        const std::size_t next = start + count;
        std::uint16_t nextIndex = next < records_.size() ? static_cast<std::uint16_t>(next) : kNoMoreEntries;
        // Sends the reader back to the start in place of the end mark, so a walk that waits for
        // that mark does not finish.
        if (listLoops_ && nextIndex == kNoMoreEntries)
            nextIndex = 0;
        Put<NextIndex>(reply, nextIndex);
        Put<EntryCount>(reply, static_cast<std::uint16_t>(count));
        break;
    }
    case kOneRecord: {
        auto found = record(Get<Index>(request));
        if (found == records_.end()) {
            status = 2;
            break;
        }
        // Read from the table itself, so earlier patches show. A record longer than kRecordSize is
        // cut to it.
        std::copy_n(table_.begin() + static_cast<long>(found->offset), std::min(found->size, kRecordSize), data);
        break;
    }
    case kPatch: {
        kvap::PlatDefPatch patch;
        std::copy_n(request.begin() + kData, patch.size(), patch.data());
        auto found = record(patch.Get<kvap::platdefpatch::RecordId>());
        const std::uint16_t kindOffset = patch.Get<kvap::platdefpatch::KindOffset>();
        // The low 12 bits are the offset inside the record and the top 4 the kind of patch: 0x1005
        // is kind 1 at offset 5. Twelve bits reach 4095, enough for the largest record of 4080
        // bytes.
        const std::size_t at = kindOffset & 0x0FFF;
        // The test for a missing record has to stand before the one that reads its size. Keeping
        // the offset below that size stops a patch from reaching the next record.
        if (Get<DataLength>(request) != patch.size() || Get<PatchCount>(request) != 1 || found == records_.end() ||
            at >= found->size) {
            status = 3;
            break;
        }
        std::uint8_t& byte = table_[found->offset + at];
        const std::uint8_t first = patch.Get<kvap::platdefpatch::First>();
        const std::uint8_t second = patch.Get<kvap::platdefpatch::Second>();
        // Either the byte is replaced, or it is masked with `first` and then given the bits of
        // `second`: 0xF0 with 0x3C and 0x01 becomes 0x30 and then 0x31.
        byte = (kindOffset >> 12) == kvap::platdefpatch::kWriteByte
                   ? first
                   : static_cast<std::uint8_t>((byte & first) | second);
        break;
    }
    default:
        status = 1;
    }
    Put<kvap::Status>(reply, status);
    return reply;
}

// A part with text is answered by the script up to its first answer with a code other
// than 0 (a spent script answers code 1 without text); the blank end part is not.
std::vector<std::vector<std::uint8_t>> ManagementProcessorModel::AnswerXmlPart(const std::vector<std::uint8_t>& request)
{
    std::vector<std::vector<std::uint8_t>> replies;
    // A part that states no more than a header has no text: it gets no reply and leaves the script
    // untouched.
    if (Get<kvap::Length>(request) <= kvap::kHeaderSize)
        return replies;
    std::uint32_t code = 0;
    // Ends because each round uses up one answer and an empty script supplies code 1. For the
    // codes 0, 0, 5, 0 one part gets three replies, and the last answer waits for the next part.
    while (code == 0) {
        std::pair<std::uint32_t, std::string> answer{1, ""};
        if (!xmlReplies_.empty()) {
            answer = std::move(xmlReplies_.front());
            xmlReplies_.pop_front();
        }
        code = answer.first;
        // Sized to the text, with no terminating zero; Patch stores the resulting length in the
        // header, and that tells the reader where the text ends.
        std::vector<std::uint8_t> reply(kvap::xmlpart::kReplyText + answer.second.size(), 0);
        Put<kvap::xmlpart::ErrorCode>(reply, code);
        std::copy(answer.second.begin(), answer.second.end(), reply.begin() + kvap::xmlpart::kReplyText);
        replies.push_back(std::move(reply));
    }
    return replies;
}

namespace {

// Initialized before main for the sake of its side effect, which makes the block name
// "management-processor" known to the description's reader.
const bool registered = [] {
    RegisterSimDeviceModel("management-processor",
                           [](const DescriptionLine&) { return std::make_unique<ManagementProcessorModel>(); });
    return true;
}();

}  // namespace
