#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

constexpr std::size_t kBytesPerLine = 8;

void AddDumpLine(XmlObject& record, std::size_t offset, const std::string& line)
{
    AddSmbiosProperty(record, "SmbiosStructureData",
                      FormatTranslatedNumber(Translate("SMBIOS Structure Data at offset 0x%X:"),
                                             static_cast<long long>(offset)),
                      Translate("Raw hex dump of unrecognized SMBIOS entry"), line, std::string());
}

}  // namespace

void DumpUnknownSmbiosStruct(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, "", "SMBSTRUCT", structure.Type());
    record.SetAttribute("caption", FormatTranslatedNumber(Translate("SMBIOS Structure Type %d"), structure.Type()));

    const std::span<const uint8_t> bytes = structure.Whole();
    for (std::size_t start = 0; start < bytes.size(); start += kBytesPerLine) {
        std::string line;
        for (std::size_t i = start; i < start + kBytesPerLine; ++i) {
            char item[4] = "-- ";
            if (i < bytes.size())
                std::snprintf(item, sizeof item, "%02X ", static_cast<unsigned>(bytes[i]));
            line += item;
        }
        AddDumpLine(record, start, line);
    }
    parent.AddChild(std::move(record));
}
