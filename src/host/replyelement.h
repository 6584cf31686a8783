#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pcidiag {

// A parsed XML element of the component's replies and callback texts, as plain data.
struct ReplyElement {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;  // the element's own character data
    std::vector<ReplyElement> children;

    // The attribute's value (names compared ignoring case), or fallback.
    std::string Attribute(const std::string& attribute, const std::string& fallback = "") const;
    bool HasAttribute(const std::string& attribute) const;
    // The first child of that name (ignoring case), or null.
    const ReplyElement* Child(const std::string& childName) const;
    std::vector<const ReplyElement*> Children(const std::string& childName) const;
};

// The root element of text; nothing when the text is empty or not well-formed XML, and
// then, when asked for, the parser's reason.
std::optional<ReplyElement> ParseReply(const std::string& text, std::string* reason = nullptr);

// Names compared as the component does: ASCII letters folded, other bytes as they are.
bool EqualsNoCase(const std::string& a, const std::string& b);

// The one-line message of an "error" element: caption, and " - " and text when present.
std::string ErrorMessage(const ReplyElement& error);

// text without leading and trailing blanks, tabs and line ends.
std::string Trimmed(const std::string& text);

// text with the five XML special characters written as entities, for attribute values.
std::string EscapeXml(const std::string& text);

}  // namespace pcidiag
