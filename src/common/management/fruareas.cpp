#include "common/management/fruparser.h"

using fru::Bytes;

namespace {

// Text limits: the chassis texts hold 23 characters, the board and product texts 64; a
// BCD-plus field expands no more of its bytes than its text can hold.
struct TextLimit {
    std::size_t chars;
    std::size_t bcdBytes;
};
constexpr TextLimit kChassisText{23, 12};
constexpr TextLimit kAreaText{64, 32};

constexpr std::size_t kChassisFields = 3;
constexpr std::size_t kBoardFields = 6;
constexpr std::size_t kProductFields = 3;
constexpr std::uint8_t kEndOfFields = 0xC1;

enum class FieldOutcome { kDecoded, kFailed, kOutside };

// Decodes the field at offset into text and moves offset past it. A field that does not
// lie within the area leaves offset where it is.
FieldOutcome DecodeField(Bytes area, std::size_t& offset, TextLimit limit, std::string& text)
{
    const auto field = fru::ReadField(area, offset);
    if (!field)
        return FieldOutcome::kOutside;
    offset += field->size();
    if (field->IsFailed())
        return FieldOutcome::kFailed;
    text = fru::DecodeFieldText(*field, limit.chars, limit.bcdBytes);
    return FieldOutcome::kDecoded;
}

}  // namespace

void JexaFruParser::ParseChassisArea(Bytes area)
{
    std::size_t offset = kChassisFields;
    for (std::string* text : {&chassisPartNumber_, &chassisSerialNumber_}) {
        if (DecodeField(area, offset, kChassisText, *text) != FieldOutcome::kDecoded)
            return;
    }
}

void JexaFruParser::ParseBoardArea(Bytes area)
{
    std::size_t offset = kBoardFields;
    if (DecodeField(area, offset, kAreaText, boardManufacturer_) == FieldOutcome::kOutside)
        return;
    for (std::string* text : {&boardProductName_, &boardSerialNumber_, &boardPartNumber_, &boardFruFileId_}) {
        if (DecodeField(area, offset, kAreaText, *text) != FieldOutcome::kDecoded)
            return;
    }
    ParseBoardCustomFields(area, offset);
}

// The maker's custom fields name the OEM assembly part number; a later one replaces an
// earlier one. A field too short for what its first byte announces is passed over.
void JexaFruParser::ParseBoardCustomFields(Bytes area, std::size_t offset)
{
    while (offset < area.size() && area[offset] != kEndOfFields) {
        const auto field = fru::ReadField(area, offset);
        if (!field)
            return;
        const auto kind = fru::ByteAt(field->data, 0);
        if (kind == 0xD3 || kind == 0xD5) {
            if (const auto digits = fru::SubBytes(field->data, 1, 5))
                boardOemAssemblyPartNumber_ = fru::DecodeBcdPlus(*digits);
        } else if (kind == 0xD7) {
            if (const auto text = fru::SubBytes(field->data, 1, 10))
                boardOemAssemblyPartNumber_.assign(text->begin(), text->end());
        }
        offset += field->size();
    }
}

void JexaFruParser::ParseProductArea(Bytes area)
{
    std::size_t offset = kProductFields;
    for (std::string* text : {&productManufacturer_, &productName_, &productPartNumber_, &productVersion_,
                              &productSerialNumber_, &productAssetTag_}) {
        if (DecodeField(area, offset, kAreaText, *text) == FieldOutcome::kOutside)
            break;
    }
    productChecksum_ = area[area.size() - 1];
}
