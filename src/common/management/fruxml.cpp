/*
 * Turns the parser's fields into XML properties, and the image itself into a hexadecimal dump.
 * SectionToXml picks the writer: kinds 0 to 4 list the status and area texts, kind 5 lists port
 * entries. These methods do no parsing and rely on header_, the strings and the port tables being
 * filled beforehand. The port writer alone changes the parser, since it advances the port number
 * for later records.
 */
#include <algorithm>
#include <iterator>

#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/management/fruparser.h"

using fru::Bytes;

namespace {

// Indexed by the Status value, so the order must match that enumeration: status 12 picks the
// checksum text.
constexpr const char* kStatusTexts[] = {
    "FRU EEPROM parsed OK...",
    "Invalid FRU EEPROM sized passed check FRU_MAX_SIZE",
    "Failed to get a valid EEPROM header!",
    "Internal code error determining section or multi-record type",
    "FRU Internal section header revision check failure. Expecting 0x01",
    "FRU Chassis section header revision check failure. Expecting 0x01",
    "FRU Board section header revision check failure. Expecting 0x01",
    "FRU Product section header revision check failure. Expecting 0x01",
    "MultiRecord type needs to be added to parsing code",
    "MultiRecord subtype needs to be added to parsing code",
    "Internal error accessing Header indexing",
    "Internal error indexing EEPROM buffer",
    "FRU EEPROM Checksum Error",
    "Area length to request is invalid!",
    "Unknown Error",
};
constexpr std::size_t kRawLine = 16;
constexpr std::size_t kRawGroup = 4;
constexpr const char* kWwnCaption = "World Wide Part Number";
constexpr const char* kMezzanineCaption = "Mezzanine Fru Data";

std::string StatusText(int status)
{
    // The sign is tested before the cast, which would turn a negative status into a huge index; a
    // value past the table gets the fallback text.
    if (status >= 0 && static_cast<std::size_t>(status) < std::size(kStatusTexts))
        return Translate(kStatusTexts[status]);
    return FormatString("Unknown\n");
}

bool IsAsciiAlnum(char c)
{
    // Plain ranges keep the result independent of the locale and, unlike isalnum, are defined for
    // negative char values.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char Printable(std::uint8_t b)
{
    const char c = static_cast<char>(b);
    // Other bytes, control codes and those from 0x80 up among them, become a dot and so cannot
    // break the text line.
    return IsAsciiAlnum(c) || c == '-' || c == ' ' ? c : '.';
}

// One line of the dump: the bytes in hexadecimal, then their printable forms, in groups
// of four.
std::string RawLineText(Bytes line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        text += FormatString("%02X ", line[i]);
        // The gap follows bytes 4, 8, 12 and 16, and also the last byte of a short line: six bytes
        // give groups of four and two.
        if (i % kRawGroup == kRawGroup - 1 || i + 1 == line.size())
            text += "  ";
    }
    text += "________________";
    for (std::size_t i = 0; i < line.size(); ++i) {
        // Padded to three characters like the hexadecimal form, so both halves group alike.
        text += FormatString("%2c ", Printable(line[i]));
        if (i % kRawGroup == kRawGroup - 1 || i + 1 == line.size())
            text += "  ";
    }
    return text;
}

void AddPortProperty(XmlObject& section, unsigned number, const std::string& value)
{
    section.AddProperty(FormatString("%s%u", "MezzPortID", number), Translate(kWwnCaption) + FormatString("%u", number),
                        value);
}

}  // namespace

// A kind outside 0 to 5, or kind 5 without a multi-record area, gives back an empty section and
// sets no status.
XmlObject JexaFruParser::SectionToXml(int kind, std::uint8_t subtype)
{
    XmlObject section;
    if (kind >= 0 && kind < kMultiRecord)
        AreaPropertiesToXml(kind, section);
    else if (kind == kMultiRecord && header_[kMultiRecord] != 0)
        PortPropertiesToXml(subtype, section);
    return section;
}

void JexaFruParser::AreaPropertiesToXml(int kind, XmlObject& section) const
{
    const auto add = [&section](const char* name, const char* caption, const std::string& value) {
        section.AddProperty(name, Translate(caption), Trim(value));
    };
    const auto addText = [&add](const char* name, const char* caption, const std::string& value) {
        if (!value.empty())
            add(name, caption, value);
    };
    // A nonzero header byte means that the area is present, not that it passed its checks; one
    // that failed has left its strings empty, and addText then adds nothing.
    const auto shows = [this, kind](int area) { return header_[area] != 0 && (kind == 0 || kind == area); };

    if (kind == 0)
        add("fruStatus", "FRU Status", StatusText(status_));
    if (shows(kInternalUse))
        add("chassisPartNumber", "Chassis Number", chassisPartNumber_);
    if (shows(kChassis)) {
        addText("chassisPartNumber", "Chassis part number", chassisPartNumber_);
        addText("chassisSerialNumber", "Chassis serial number", chassisSerialNumber_);
    }
    if (shows(kBoard)) {
        addText("boardManufactureName", "Board Area Manufacturer name", boardManufacturer_);
        addText("boardProductName", "Board Area Product name", boardProductName_);
        // all_of is true for an empty string, so this test keeps a missing serial number from
        // being reported as valid.
        if (!boardSerialNumber_.empty()) {
            const bool valid = std::all_of(boardSerialNumber_.begin(), boardSerialNumber_.end(), IsAsciiAlnum);
            section.AddProperty("isBoardSerialNumberValid", Translate("Is the Board Area Serial number valid?"),
                                Translate(valid ? "Yes" : "No"));
        }
        addText("boardSerialNumber", "Board Area Serial number", boardSerialNumber_);
        addText("boardOEMAssemblyPartNumber", "Board Area OEM Part number", boardOemAssemblyPartNumber_);
        addText("boardSparePartNumber", "Board Area Spare Part number", boardPartNumber_);
        addText("boardFruFileId", "Board Area FRU file ID", boardFruFileId_);
    }
    if (shows(kProduct)) {
        addText("productManufactureName", "Product Area Manufacturer name", productManufacturer_);
        addText("productProductName", "Product Area Product name", productName_);
        addText("productSKUNumber", "Product Area SKU number", productPartNumber_);
        addText("productVersionNumber", "Product Area Version", productVersion_);
        addText("productSerialNumber", "Product Area Serial Number", productSerialNumber_);
        addText("productAssetTag", "Product Area Asset Tag", productAssetTag_);
        // Zero counts as not set; other values appear in decimal, so 0x1F reads 31.
        if (productChecksum_ != 0)
            section.AddProperty("productChecksum", Translate("Product Area Checksum"),
                                FormatString("%d", productChecksum_));
    }
}

void JexaFruParser::PortPropertiesToXml(std::uint8_t subtype, XmlObject& section)
{
    if (subtype == 0x30) {
        // The member counter carries on from record to record, so writing the same section twice
        // would number its ports differently.
        for (const Port& port : ports_) {
            if (port.present)
                AddPortProperty(section, portCounter_++, Trim(port.wwn));
        }
    } else if (subtype == 0x32 || wwnListFilled_) {
        // Numbers go by position: with two ports already counted, a list whose entries 0 and 2 are
        // filled gives MezzPortID2 and MezzPortID4. The counter itself does not move.
        for (std::size_t i = 0; i < wwnList_.size(); ++i) {
            if (!wwnList_[i].empty())
                AddPortProperty(section, portCounter_ + static_cast<unsigned>(i), wwnList_[i]);
        }
    }
}

XmlObject JexaFruParser::SectionHeaderToXml(bool deviceForm) const
{
    XmlObject outer;
    if (deviceForm) {
        outer.SetName("device");
        outer.SetAttribute("name", name_);
        outer.SetAttribute("class", "bladesOption");
        outer.SetAttribute("caption", kMezzanineCaption);
    } else {
        outer.SetName("structure");
        outer.SetAttribute("name", "mfgFRU");
        outer.SetAttribute("caption", "Mfg Fru Data");
    }
    // Needs the board area parsed first; without a product name the caption stands in.
    outer.SetAttribute("description",
                       boardProductName_.empty() ? std::string(kMezzanineCaption) : Trim(boardProductName_));
    return outer;
}

XmlObject JexaFruParser::RawDataToXml(Bytes image) const
{
    XmlObject raw;
    raw.SetName("structure");
    raw.SetAttribute("name", "RawFruData_" + name_);
    raw.SetAttribute("caption", "Fru Data from EEPROM");
    raw.SetAttribute("techDetail", "1");
    for (std::size_t offset = 0; offset < image.size(); offset += kRawLine) {
        // The min keeps the last line within the image. Forty bytes give lines of 16, 16 and 8,
        // the last labelled 0020 - 0027, both ends included.
        const Bytes line = image.subspan(offset, std::min(kRawLine, image.size() - offset));
        const std::string range = FormatString("%04zX - %04zX", offset, offset + line.size() - 1);
        XmlObject property;
        property.SetName("property");
        property.SetAttribute("name", range);
        property.SetAttribute("caption", range);
        property.SetAttribute("hexData", "1");
        property.SetAttribute("value", RawLineText(line));
        raw.AddChild(std::move(property));
    }
    return raw;
}
