/*
 * Builds the "property" child elements that record decoders add to their records. The
 * AddSmbiosProperty overloads fill in defaults and turn numbers into text, and they all end in
 * AppendProperty, which sets the attributes and attaches the element. Text is checked for blanks
 * on the way, while numbers skip that check because their digits are never blank. The hex and
 * indexed writers are thin layers over the same overloads.
 */
#include "common/smbios/smbiosproperty.h"

#include <cinttypes>
#include <cstdio>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"

namespace {

void AppendProperty(XmlObject& record, const std::string& name, const std::string& caption,
                    const std::string& description, const std::string& value, const std::string& raw)
{
    // Digits are never empty, and blank text has already become "Not available" in the overloads,
    // so for them this is met only if that translation is itself empty.
    if (value.empty())
        return;
    XmlObject property;
    property.SetName("property");
    // Each test adds 0 or 1 to the three fixed attributes: with a raw and no description this
    // reserves 4.
    property.ReserveAttributes(3 + !description.empty() + !raw.empty());
    property.SetAttribute("name", name);
    property.SetAttribute("caption", caption);
    property.SetAttribute("value", value);
    if (!description.empty())
        property.SetAttribute("description", description);
    if (!raw.empty())
        property.SetAttribute("raw", raw);
    record.AddChild(std::move(property));
}

// Stands for an absent text: as a description it drops the attribute, as a raw it turns into "Not
// available".
const std::string kNoText;

}  // namespace

std::string FormatHex(uint64_t number, int digits)
{
    // A 64-bit number needs at most 16 digits, the h and the terminator, 18 in all. A width above
    // 22 would not fit, and snprintf would cut the text short.
    char text[24];
    std::snprintf(text, sizeof text, "%0*" PRIX64 "h", digits, number);
    return text;
}

std::string FormatDecimal(uint32_t number)
{
    return std::to_string(number);
}

// The text is tested but not trimmed: " A1 " comes back with its blanks.
std::string ValueOrNotAvailable(const std::string& text)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return Translate("Not available");
    return text;
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, uint32_t value)
{
    AppendProperty(record, name, caption, kNoText, FormatDecimal(value), ValueOrNotAvailable(kNoText));
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, const std::string& value)
{
    AddSmbiosProperty(record, name, caption, kNoText, value, kNoText);
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, const std::string& value,
                       const std::string& raw)
{
    AddSmbiosProperty(record, name, caption, kNoText, value, raw);
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, const std::string& value,
                       uint32_t raw)
{
    AddSmbiosProperty(record, name, caption, kNoText, value, raw);
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, uint32_t value, const std::string& raw)
{
    AppendProperty(record, name, caption, description, FormatDecimal(value), ValueOrNotAvailable(raw));
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, const std::string& value, const std::string& raw)
{
    AppendProperty(record, name, caption, description, ValueOrNotAvailable(value), ValueOrNotAvailable(raw));
}

void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, const std::string& value, uint32_t raw)
{
    AppendProperty(record, name, caption, description, ValueOrNotAvailable(value), FormatDecimal(raw));
}

// The mask matters because the width in FormatHex is a minimum: 0x12345 is cut to 0x2345 and gives
// "2345h", where the unmasked number would give five digits.
void AddHex16Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number)
{
    AddSmbiosProperty(record, name, caption, FormatHex(number & 0xFFFFu, 4));
}

void AddHex32Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number)
{
    AddSmbiosProperty(record, name, caption, FormatHex(number & 0xFFFFFFFFu, 8));
}

void AddHex64Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number)
{
    AddSmbiosProperty(record, name, caption, FormatHex(number, 16));
}

void AddIndexedProperty(XmlObject& record, const std::string& name, const std::string& caption,
                        std::span<const std::string> table, uint32_t index)
{
    // An empty entry within the table does not count as "Undetermined": it goes on as empty text
    // and is written as "Not available", still with the index as raw.
    const std::string value = index < table.size() ? table[index] : Translate("Undetermined");
    AddSmbiosProperty(record, name, caption, value, index);
}

XmlAttributeView& SetIntegerAttribute(XmlObject& element, const std::string& name, int value)
{
    return element.SetAttribute(name, value, 10);
}
