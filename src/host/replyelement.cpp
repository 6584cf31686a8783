/*
 * Turns XML text into a tree of plain ReplyElement values, with lookups and text helpers for it.
 * ParseReply runs libxml2 with two handlers that write the first failure into a local string,
 * reached through the context's _private pointer. On success Convert copies the tree, so nothing
 * of libxml2 outlives the call. Lookups by name ignore ASCII case and go through EqualsNoCase.
 */
#include "host/replyelement.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <limits>
#include <memory>

#include "common/foundation/textutil.h"

namespace pcidiag {
namespace {

std::string FromXmlChar(const xmlChar* text)
{
    // libxml2 can give null for an empty value, from which a std::string must not be built.
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Copies the node and, by recursion, its child elements. Text and CDATA pieces are joined in order
// across child elements, so "x", a child and then "y" give the text "xy"; comments and other node
// types are dropped.
ReplyElement Convert(const xmlNode* node)
{
    ReplyElement element;
    element.name = FromXmlChar(node->name);
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(node->doc, attribute->children, 1);
        element.attributes.emplace_back(FromXmlChar(attribute->name), FromXmlChar(value));
        // The value is a fresh libxml2 allocation, already copied into the element, so it is
        // released here.
        xmlFree(value);
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            element.children.push_back(Convert(child));
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
            element.text += FromXmlChar(child->content);
    }
    return element;
}

// The parser's structured error channel: keeps the first error, the cause of the rest.
void RecordFirstError(void* data, xmlError* error)
{
    auto* first = static_cast<std::string*>(static_cast<xmlParserCtxt*>(data)->_private);
    // Warnings lie below XML_ERR_ERROR and are not kept, since they do not make the parse fail.
    if (first->empty() && error != nullptr && error->level >= XML_ERR_ERROR && error->message != nullptr)
        *first = "line " + std::to_string(error->line) + ": " + Trimmed(error->message);
}

// No reply carries a document type; its entities, expanded without the default limits,
// would let a few lines of text cost without bound.
void RefuseDocumentType(void* data, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* context = static_cast<xmlParserCtxt*>(data);
    auto* first = static_cast<std::string*>(context->_private);
    if (first->empty())
        *first = "line " + std::to_string(xmlSAX2GetLineNumber(context)) + ": a document type is not allowed";
    // The reason is stored before the stop, so that ParseReply reports it and not a bare "no root
    // element".
    xmlStopParser(context);
}

}  // namespace

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // Equal sizes are also what lets the loop index b with a's positions.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (toLowerAscii(a[i]) != toLowerAscii(b[i]))
            return false;
    return true;
}

// The first match wins. The fallback stands in only for a missing attribute: one present but empty
// gives "".
std::string ReplyElement::Attribute(const std::string& attribute, const std::string& fallback) const
{
    for (const auto& [key, value] : attributes)
        if (EqualsNoCase(key, attribute))
            return value;
    return fallback;
}

bool ReplyElement::HasAttribute(const std::string& attribute) const
{
    for (const auto& entry : attributes)
        if (EqualsNoCase(entry.first, attribute))
            return true;
    return false;
}

// The pointer refers into children, so it is valid only while this element lives and that vector
// is unchanged. The same holds for the pointers from Children.
const ReplyElement* ReplyElement::Child(const std::string& childName) const
{
    for (const ReplyElement& child : children)
        if (EqualsNoCase(child.name, childName))
            return &child;
    return nullptr;
}

std::vector<const ReplyElement*> ReplyElement::Children(const std::string& childName) const
{
    std::vector<const ReplyElement*> found;
    for (const ReplyElement& child : children)
        if (EqualsNoCase(child.name, childName))
            found.push_back(&child);
    return found;
}

std::optional<ReplyElement> ParseReply(const std::string& text, std::string* reason)
{
    const auto fail = [reason](const std::string& why) {
        if (reason != nullptr)
            *reason = why;
        return std::nullopt;
    };
    if (text.empty())
        return fail("the text is empty");
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail("the text is larger than the parser takes");
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> context(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())), &xmlFreeParserCtxt);
    if (context == nullptr)
        return fail("no memory for the parser");
    std::string firstError;
    // _private and both handlers must be set before xmlParseDocument, because the handlers write
    // through that pointer without a null check.
    context->_private = &firstError;
    context->sax->serror = &RecordFirstError;
    context->sax->internalSubset = &RefuseDocumentType;
    // The replies are the component's own, already whole in memory: a discovery of
    // thousands of devices goes beyond the parser's default 10 MB limits.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    xmlParseDocument(context.get());
    // Freeing a parser context does not free its document, so the document gets its own owner and
    // the context gives up its pointer.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(context->myDoc, &xmlFreeDoc);
    context->myDoc = nullptr;
    const xmlNode* root = document != nullptr ? xmlDocGetRootElement(document.get()) : nullptr;
    // A failed parse can leave a partial tree with a root, so the root alone does not prove
    // success.
    if (root == nullptr || context->wellFormed == 0)
        return fail(firstError.empty() ? "no root element" : firstError);
    return Convert(root);
}

std::string Trimmed(const std::string& text)
{
    // Text of blanks only has no first position and returns early; otherwise " ab\n" gives first 1
    // and last 2, hence 2 characters.
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Caption "Disk" with text " bad " gives "Disk - bad"; without a caption the trimmed text stands
// alone, without the dash.
std::string ErrorMessage(const ReplyElement& error)
{
    std::string message = error.Attribute("caption");
    const std::string text = Trimmed(error.text);
    if (!text.empty())
        message += (message.empty() ? "" : " - ") + text;
    return message;
}

// Builds a new string in one pass over the input, so the ampersands of the entities it inserts are
// not escaped again.
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

}  // namespace pcidiag
