#include "common/management/fruparser.h"

#include "common/foundation/debuglog.h"

using fru::Bytes;

namespace {

constexpr std::size_t kSubtypeOffset = 3;

// Mezzanine port records (subtype 0x30).
constexpr std::size_t kPortPresentOffset = 11;
constexpr std::size_t kPortTestOffset = 29;
constexpr std::size_t kSharedTestOffset = 32;
constexpr std::size_t kEntryCountOffset = 47;
constexpr std::size_t kStringListOffset = 48;
constexpr unsigned kMaxEntries = 80;
constexpr std::size_t kMaxEntryText = 80;
constexpr std::size_t kMaxWwnText = 23;

// WWN list records (subtype 0x32).
constexpr std::size_t kItemCountOffset = 6;
constexpr std::size_t kItemsOffset = 7;

bool EndsPortRecord(unsigned kind)
{
    return kind >= 9 && kind <= 14;
}

void LogRecordBytes(Bytes data)
{
    if (!IsDebugEnabled())
        return;
    LogMessage("Multi Record info Length = %zx\n", data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        LogMessage("  %02x  ", data[i]);
        if (i % 11 == 10)
            LogMessage("\n");
    }
    LogMessage("\n");
}

}  // namespace

std::optional<std::uint8_t> JexaFruParser::ParseMultiRecordData(Bytes data)
{
    const auto subtype = fru::ByteAt(data, kSubtypeOffset);
    if (!subtype)
        return std::nullopt;
    switch (*subtype) {
    case 0x30:
        LogMessage("Parsing the MREC subtype 0x30\n");
        ParseMezzaninePorts(data);
        break;
    case 0x31:
        LogMessage("Parsing the MREC subtype 0x31\n");
        break;
    case 0x32:
        LogMessage("Parsing the MREC subtype 0x32\n");
        ParseWwnList(data);
        break;
    case 0x02:
        LogMessage("Parsing the MREC subtype 0x02\n");
        break;
    default:
        LogMessage("Parsing the MREC subtype: 0X%x and ignoring......\n", *subtype);
        break;
    }
    return subtype;
}

// Each record describes all eight ports, so nothing of an earlier record stays. A record
// too short for its port table and list count describes no port.
void JexaFruParser::ParseMezzaninePorts(Bytes data)
{
    ports_ = {};
    if (data.size() <= kStringListOffset)
        return;
    for (std::size_t i = 0; i < kPortCount; ++i) {
        ports_[i].present = data[kPortPresentOffset + i] != 0;
        ports_[i].testByte = data[kPortTestOffset + 2 * i];
        ports_[i].sharedTestByte = data[kSharedTestOffset];
    }
    const unsigned entries = data[kEntryCountOffset];
    if (entries == 0 || entries > kMaxEntries || !StringListAllowsWwns(data, entries))
        return;
    const auto lengthOffset = FindPortWwnOffset(data, entries);
    if (!lengthOffset)
        return;
    FormatPortWwns(data, *lengthOffset + 1, data[*lengthOffset]);
    // The second port of each pair shares its partner's WWN when it has none of its own.
    for (std::size_t i = 0; i < 4; i += 2) {
        if (ports_[i + 1].present && ports_[i + 1].wwn.empty())
            ports_[i + 1].wwn = ports_[i].wwn;
    }
}

// False when an entry ends the record's parsing: one of kind 9 to 14, or one that does
// not lie within the record.
bool JexaFruParser::StringListAllowsWwns(Bytes data, unsigned entries) const
{
    std::size_t offset = kStringListOffset;
    for (unsigned e = 0; e < entries; ++e) {
        const auto first = fru::ByteAt(data, offset);
        if (!first)
            return false;
        const unsigned kind = *first >> 4;
        if (EndsPortRecord(kind))
            return false;
        if (kind == 0) {
            offset += 2;
            continue;
        }
        ++offset;
        std::size_t length = 0;
        while (length < kMaxEntryText && fru::ByteAt(data, offset + length).value_or(0) != 0)
            ++length;
        if (offset + length >= data.size())
            return false;
        offset += length + 1;
    }
    return true;
}

// The offset of the WWN length byte, found by stepping over each entry's first byte and
// its text; nothing when it lies outside the record.
std::optional<std::size_t> JexaFruParser::FindPortWwnOffset(Bytes data, unsigned entries) const
{
    std::size_t offset = kStringListOffset;
    for (unsigned e = 0; e < entries; ++e) {
        ++offset;
        while (offset < data.size() && data[offset] != 0)
            ++offset;
    }
    if (offset + 1 >= data.size())
        return std::nullopt;
    return offset + 1;
}

void JexaFruParser::FormatPortWwns(Bytes data, std::size_t offset, std::size_t wwnLength)
{
    for (Port& port : ports_) {
        if (!port.TakesWwn())
            continue;
        const auto wwn = fru::SubBytes(data, offset, wwnLength);
        if (offset >= data.size() || !wwn)
            return;
        port.wwn = fru::HexBytesText(*wwn).substr(0, kMaxWwnText);
        offset += wwnLength;
    }
}

// Two groups of WWNs, each a count and a width, after a block of two-byte items and a
// block of given length that are passed over. A group that does not lie within the
// record ends it.
void JexaFruParser::ParseWwnList(Bytes data)
{
    LogRecordBytes(data);
    const auto items = fru::ByteAt(data, kItemCountOffset);
    if (!items)
        return;
    const std::size_t blockLengthOffset = kItemsOffset + 2 * std::size_t{*items};
    const auto blockLength = fru::ByteAt(data, blockLengthOffset);
    if (!blockLength)
        return;
    std::size_t group = blockLengthOffset + 1 + *blockLength;
    for (int g = 0; g < 2; ++g) {
        const auto count = fru::ByteAt(data, group);
        if (!count)
            return;
        if (*count == 0) {
            ++group;
            continue;
        }
        const auto width = fru::ByteAt(data, group + 1);
        const auto block = width ? fru::SubBytes(data, group + 2, std::size_t{*count} * *width) : std::nullopt;
        if (!block)
            return;
        for (std::size_t i = 0; i < *count; ++i)
            wwnList_.push_back(fru::HexBytesText(block->subspan(i * *width, *width)));
        wwnListFilled_ = true;
        group += 2 + block->size();
    }
}
