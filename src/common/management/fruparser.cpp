/*
 * Checks the common header first, then reads the areas and follows the chain of multi-records,
 * gathering what they yield into an XML tree. Everything after the header check relies on header_,
 * the copy CheckCommonHeader keeps, in which a zero byte marks an absent area. A recorded failure
 * overwrites the one before; a bad area does not stop the next one, while a bad record ends the
 * chain. Fields, port numbers and the byte count build up as Parse runs, so its steps depend on
 * their order.
 */
#include "common/management/fruparser.h"

#include <algorithm>

#include "common/foundation/debuglog.h"
#include "common/foundation/translator.h"

using fru::Bytes;

namespace {

constexpr std::size_t kUnit = 8;
constexpr std::size_t kRecordHeaderSize = 5;
constexpr std::size_t kMaxRecordData = 250;
constexpr std::uint8_t kEndOfList = 0x80;

bool IsAcceptedRecordType(std::uint8_t type)
{
    return type == JexaFruParser::kMakerRecordType || type <= 0x02;
}

}  // namespace

// A bad size returns without setting a status; a good header is also stored and restarts the byte
// count, so the call changes the parser.
bool JexaFruParser::CheckHeader(Bytes image)
{
    if (image.data() == nullptr || image.size() < kMinImageSize || image.size() > kMaxImageSize)
        return false;
    return CheckCommonHeader(image.first(kHeaderSize));
}

unsigned JexaFruParser::FindLastArea(Bytes header, int& area)
{
    area = kInternalUse;
    unsigned candidate = header.size() >= kHeaderSize ? header[kInternalUse] : 0;
    // Only a strictly greater byte wins, so equal offsets yield the lowest area number. With bytes
    // 1 to 5 as 0, 2, 8, 0x10, 0 the result is area 4 at 16 * 8 = 128.
    for (int i = kChassis; i <= kMultiRecord && header.size() >= kHeaderSize; ++i) {
        if (header[i] < 0x80 && header[i] > candidate) {
            candidate = header[i];
            area = i;
        }
    }
    const unsigned offset = candidate * kUnit;
    if (offset == 0 || offset > kMaxImageSize) {
        Fail(kBadAreaOffset);
        return 0;
    }
    return offset;
}

XmlObject& JexaFruParser::Parse(XmlObject& result, Bytes image, unsigned sectionSelector, bool deviceForm)
{
    result.Clear();
    XmlObject content;
    if (image.data() == nullptr || image.size() < kMinImageSize || image.size() > kMaxImageSize) {
        Fail(kBadImageSize);
        content.AddProperty("fruReadBufEmptyError", Translate("EEPROM read failure"), Translate("Verify FRU data"));
        result.AddChild(std::move(content));
        return result;
    }
    if (!CheckCommonHeader(image.first(kHeaderSize))) {
        LogMessage("Failed to get a valid EEPROM header!\n");
        content.AddProperty("fruHeaderError", Translate("FRU Header is invalid"), Translate("Verify FRU data"));
        result.AddChild(std::move(content));
        result.AddChild(RawDataToXml(image));
        return result;
    }
    for (int area = kInternalUse; area <= kProduct; ++area) {
        if (header_[area] != 0)
            ReadArea(image, area);
    }
    // The walk comes before SectionToXml(0, 0) below, so that the status text shown there covers
    // failures among the records too.
    XmlObject records;
    if (header_[kMultiRecord] != 0)
        WalkMultiRecords(image, records);

    if (sectionSelector >= 1 && sectionSelector <= 5) {
        XmlObject section;
        section.SetName("MultiRecordSection");
        section.AddChild(std::move(records));
        content.AddChild(std::move(section));
    } else {
        // This assignment replaces the whole of result, so it precedes AddChild; it follows the
        // area reads because the description takes the board product name.
        result = SectionHeaderToXml(deviceForm);
        XmlObject parts;
        parts.AddChild(SectionToXml(0, 0));
        parts.AddChild(std::move(records));
        parts.AddChild(RawDataToXml(image));
        content.AddChild(std::move(parts));
    }
    result.AddChild(std::move(content));
    return result;
}

bool JexaFruParser::CheckCommonHeader(Bytes header)
{
    if (!fru::FruChecksum(header)) {
        Fail(kChecksumError);
        return false;
    }
    if (header[0] != 1) {
        Fail(kBadHeaderVersion);
        LogMessage("Invalid header\n");
        return false;
    }
    std::copy(header.begin(), header.end(), header_.begin());
    stored_ = 0;
    Store(kHeaderSize);
    return true;
}

// Only the count is kept: the walk finds each record by the one before it, so nothing
// reads the stored bytes back; the bound still says when the sections outgrow an EEPROM.
void JexaFruParser::Store(std::size_t count)
{
    // stored_ never exceeds 1024, so the subtraction cannot wrap. With 1000 stored, a count of 30
    // exceeds the 24 left: the status is set, the total stays and parsing goes on.
    if (count > kMaxImageSize - stored_) {
        Fail(kCopyStoreFull);
        return;
    }
    stored_ += count;
}

// The internal use area has no length byte: it runs up to the next area or the image end.
std::optional<Bytes> JexaFruParser::AreaBytes(Bytes image, int area) const
{
    const std::size_t start = header_[area] * kUnit;
    if (area != kInternalUse) {
        // The second byte of an area gives its length in units of 8: header byte 2 and length byte
        // 5 select bytes 16 to 55.
        const auto units = fru::ByteAt(image, start + 1);
        if (!units)
            return std::nullopt;
        return fru::SubBytes(image, start, *units * kUnit);
    }
    std::size_t end = image.size();
    for (int other = kChassis; other <= kMultiRecord; ++other) {
        const std::size_t next = header_[other] * kUnit;
        // Skips absent areas, whose offset is 0, as well as those that start earlier. An internal
        // use area at 8 with others at 32 and 72 ends at 32 and is 24 bytes long.
        if (next > start)
            end = std::min(end, next);
    }
    if (start >= end)
        return std::nullopt;
    return image.subspan(start, end - start);
}

// An area that does not lie within the image fails like one whose checksum is wrong.
void JexaFruParser::ReadArea(Bytes image, int area)
{
    const auto bytes = AreaBytes(image, area);
    if (!bytes) {
        Fail(kChecksumError);
        return;
    }
    areaLength_[area - 1] = bytes->size();
    CheckArea(*bytes, area);
}

bool JexaFruParser::CheckArea(Bytes bytes, int area)
{
    // The internal use area carries no checksum of its own.
    if (area != kInternalUse && !fru::FruChecksum(bytes)) {
        Fail(kChecksumError);
        return false;
    }
    const auto version = fru::ByteAt(bytes, 0);
    const bool versionOk = version && (*version == 1 || (area == kInternalUse && *version == 0));
    if (!versionOk) {
        // Indexed by area number; the 0 in front only fills the slot that no area uses.
        static constexpr int kVersionStatus[] = {0, kBadInternalUseVersion, kBadChassisVersion, kBadBoardVersion,
                                                 kBadProductVersion};
        Fail(kVersionStatus[area]);
        return false;
    }
    Store(bytes.size());
    switch (area) {
    case kChassis:
        ParseChassisArea(bytes);
        break;
    case kBoard:
        ParseBoardArea(bytes);
        break;
    case kProduct:
        ParseProductArea(bytes);
        break;
    default:
        break;
    }
    return true;
}

void JexaFruParser::WalkMultiRecords(Bytes image, XmlObject& records)
{
    std::size_t offset = header_[kMultiRecord] * kUnit;
    // Each further step moves on by at least 6 bytes, a 5-byte header and one byte of data, and
    // the record limit bounds the loop as well.
    for (unsigned i = 0; i < kMaxRecords; ++i) {
        std::optional<std::uint8_t> subtype;
        const auto next = ReadMultiRecord(image, offset, subtype);
        // An empty subtype equals neither value. The section is added before next is tested,
        // because the last record has content but no successor.
        if (subtype == 0x30 || subtype == 0x32)
            records.AddChild(SectionToXml(5, *subtype));
        if (!next)
            return;
        offset = *next;
    }
}

std::optional<std::size_t> JexaFruParser::ReadMultiRecord(Bytes image, std::size_t offset,
                                                          std::optional<std::uint8_t>& subtype)
{
    const auto header = fru::SubBytes(image, offset, kRecordHeaderSize);
    if (!header) {
        Fail(kChecksumError);
        return std::nullopt;
    }
    const std::uint8_t type = (*header)[0];
    const std::size_t length = (*header)[2];
    // A zero length ends the walk quietly, before the type and checksum tests can record a
    // failure.
    if (length == 0)
        return std::nullopt;
    if (!IsAcceptedRecordType(type)) {
        Fail(kUnknownRecordType);
        return std::nullopt;
    }
    if (!fru::FruChecksum(*header)) {
        Fail(kChecksumError);
        return std::nullopt;
    }
    Store(kRecordHeaderSize);
    if (length > kMaxRecordData)
        return std::nullopt;
    const auto data = fru::SubBytes(image, offset + kRecordHeaderSize, length);
    if (!data) {
        Fail(kChecksumError);
        return std::nullopt;
    }
    walked_.push_back({offset, type});
    Store(length);
    // Only the maker's own records carry a subtype; the standard ones start with data.
    if (type == kMakerRecordType)
        subtype = ParseMultiRecordData(*data);
    // Tested only after the data is parsed, so the record that carries the end bit is still
    // reported.
    if (((*header)[1] & kEndOfList) != 0)
        return std::nullopt;
    return offset + kRecordHeaderSize + length;
}
