/*
 * Fallback decoder that shows a structure as rows of hex digits, each row a property captioned
 * with its offset.
 */
#include <span>
#include <string>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr std::size_t kBytesPerLine = 8;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// "XX " per byte of the line's eight, "-- " past the structure's end.
std::string DumpLine(std::span<const uint8_t> bytes, std::size_t start)
{
    // Starts as 24 spaces; the loop overwrites two of every three, so the third stays as the
    // separator, also after the last byte.
    std::string line(kBytesPerLine * 3, ' ');
    for (std::size_t i = 0; i < kBytesPerLine; ++i) {
        // Guards both reads below. With 10 bytes, the row at 8 shows bytes 8 and 9, then six "--"
        // pairs.
        const bool inside = start + i < bytes.size();
        line[3 * i] = inside ? kHexDigits[bytes[start + i] >> 4] : '-';
        line[3 * i + 1] = inside ? kHexDigits[bytes[start + i] & 0x0F] : '-';
    }
    return line;
}

}  // namespace

void DumpUnknownSmbiosStruct(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, "", "SMBSTRUCT", structure.Type());
    record.SetAttribute("caption", FormatTranslatedNumber(Translate("SMBIOS Structure Type %d"), structure.Type()));

    // The pattern is translated once and reused for each row's offset: 0x0, 0x8, 0x10 and so on.
    TranslatedNumberFormat caption(Translate("SMBIOS Structure Data at offset 0x%X:"));
    const std::string description = Translate("Raw hex dump of unrecognized SMBIOS entry");
    const std::span<const uint8_t> bytes = structure.Whole();
    for (std::size_t start = 0; start < bytes.size(); start += kBytesPerLine)
        AddSmbiosProperty(record, "SmbiosStructureData", caption(static_cast<long long>(start)), description,
                          DumpLine(bytes, start), std::string());
    parent.AddChild(std::move(record));
}
