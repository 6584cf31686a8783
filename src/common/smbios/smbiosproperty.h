#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/foundation/translator.h"

class XmlAttributeView;
class XmlObject;

// Property writers shared by every SMBIOS record decoder. Each appends to the record a
// "property" element with the attributes name, caption, value, description (only when
// not empty) and raw (only when not empty), in that order, and only when the value text
// is not empty. Numbers are written in decimal; texts pass through ValueOrNotAvailable,
// so a property without a raw carries raw = the translated "Not available". Name,
// caption and description are written as given (callers translate captions).
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, uint32_t value);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& value);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, const std::string& value,
                       const std::string& raw);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption, const std::string& value,
                       uint32_t raw);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, uint32_t value, const std::string& raw);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, const std::string& value, const std::string& raw);
void AddSmbiosProperty(XmlObject& record, const std::string& name, const std::string& caption,
                       const std::string& description, const std::string& value, uint32_t raw);

// The number in at least that many upper-case hex digits (zero-filled), then "h".
std::string FormatHex(uint64_t number, int digits);

// A number property whose English caption is translated here.
inline void AddNumberProperty(XmlObject& record, const std::string& name, const char* caption, uint32_t value)
{
    AddSmbiosProperty(record, name, Translate(caption), value);
}

// "%04Xh", "%08Xh" and sixteen upper-case hex digits then "h"; no raw.
void AddHex16Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number);
void AddHex32Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number);
void AddHex64Property(XmlObject& record, const std::string& name, const std::string& caption, uint64_t number);

// Value = table[index], or the translated "Undetermined" when index is past the table;
// raw = index. Entries are used as the table holds them (already translated).
void AddIndexedProperty(XmlObject& record, const std::string& name, const std::string& caption,
                        std::span<const std::string> table, uint32_t index);

// The number as "%lu" writes an unsigned 32-bit value.
std::string FormatDecimal(uint32_t number);

// The text, or the translated "Not available" when it is empty or only blanks, tabs,
// carriage returns and line feeds.
std::string ValueOrNotAvailable(const std::string& text);

// Sets the attribute to the value in decimal and answers it.
XmlAttributeView& SetIntegerAttribute(XmlObject& element, const std::string& name, int value);

// A decoder's name table: every non-empty entry translated, empty ones kept empty.
template <std::size_t N>
std::array<std::string, N> TranslatedTable(const char* const (&entries)[N])
{
    std::array<std::string, N> table;
    for (std::size_t i = 0; i < N; ++i)
        table[i] = entries[i][0] ? Translate(entries[i]) : std::string();
    return table;
}

// A name table whose entries stand as written in every locale.
template <std::size_t N>
std::array<std::string, N> PlainTable(const char* const (&entries)[N])
{
    std::array<std::string, N> table;
    for (std::size_t i = 0; i < N; ++i)
        table[i] = entries[i];
    return table;
}

// A process-wide name table filled on the first use that finds it empty, so it keeps the
// locale of that moment; callers hold the document's build lock.
template <std::size_t N>
void FillNamesOnce(std::vector<std::string>& names, const char* const (&entries)[N])
{
    if (!names.empty())
        return;
    const auto table = TranslatedTable(entries);
    names.assign(table.begin(), table.end());
}
