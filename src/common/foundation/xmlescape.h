#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The longest escape: text may grow by this factor when escaped.
inline constexpr std::size_t kMaxEscapeGrowth = 6;

// Writes text escaped (as AppendEscaped) to out, which must hold
// kMaxEscapeGrowth * text.size() bytes; returns the end of what was written.
char* EscapeInto(char* out, std::string_view text, bool attributeValue);

// Appends text with the writer's escapes: tab, line feed, carriage return, "&", "<" and
// ">" always, the quotation mark too in attribute values. Apostrophes stay.
void AppendEscaped(std::string& out, std::string_view text, bool attributeValue);

// Appends name="escaped value"; nothing for an empty name.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value);

// Replaces out with text, the eight entity references of the dialect decoded.
void DecodeEntitiesInto(std::string& out, std::string_view text);
