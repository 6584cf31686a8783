#pragma once
#include <string>
#include <string_view>

// Appends text with the writer's escapes: tab, line feed, carriage return, "&", "<" and
// ">" always, the quotation mark too in attribute values. Apostrophes stay.
void AppendEscaped(std::string& out, std::string_view text, bool attributeValue);

// Appends name="escaped value"; nothing for an empty name.
void AppendAttribute(std::string& out, std::string_view name, std::string_view value);

// Replaces out with text, the eight entity references of the dialect decoded.
void DecodeEntitiesInto(std::string& out, std::string_view text);
