/*
 * Wraps libxml2 for loading, creating, saving, validating and querying documents. Holders free
 * libxml2 objects on every way out of a function, and results are handed to callers as raw
 * pointers they must free. The functions share one flag, set by SaveDocument, that changes how
 * later parses treat blanks. XPathAttributeValue ties the parts together: it parses text,
 * evaluates an expression and reads an attribute from the first copied element.
 */
#include "common/foundation/xmlxpath.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <atomic>
#include <climits>
#include <iostream>
#include <memory>

namespace slt {

namespace {

// Once a document has been saved, later parses here drop ignorable blanks, so that
// documents read back re-indent cleanly. Kept here rather than in libxml2's
// process-wide default, which belongs to the host as much as to us.
std::atomic<bool> g_dropBlanks{false};

int ParseOptions()
{
    return XML_PARSE_NONET | (g_dropBlanks ? XML_PARSE_NOBLANKS : 0);
}

// The free function is a template argument, so the deleter has no state to store or set up.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using DocHolder = std::unique_ptr<xmlDoc, Deleter<xmlDoc, xmlFreeDoc>>;
using XPathContextHolder = std::unique_ptr<xmlXPathContext, Deleter<xmlXPathContext, xmlXPathFreeContext>>;
using XPathObjectHolder = std::unique_ptr<xmlXPathObject, Deleter<xmlXPathObject, xmlXPathFreeObject>>;
using SchemaParserHolder = std::unique_ptr<xmlSchemaParserCtxt, Deleter<xmlSchemaParserCtxt, xmlSchemaFreeParserCtxt>>;
using SchemaHolder = std::unique_ptr<xmlSchema, Deleter<xmlSchema, xmlSchemaFree>>;
using SchemaValidHolder = std::unique_ptr<xmlSchemaValidCtxt, Deleter<xmlSchemaValidCtxt, xmlSchemaFreeValidCtxt>>;

// The result points into s and is valid only while s lives unchanged.
const xmlChar* Xml(const std::string& s)
{
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

// Steps 3 to 6 of validation; the schema document is owned by the parser context's caller.
bool ValidateAgainst(xmlDocPtr schemaDoc, xmlDocPtr doc)
{
    // The holders are destroyed in reverse order, so the validation context goes before the schema
    // it uses.
    SchemaParserHolder parser(xmlSchemaNewDocParserCtxt(schemaDoc));
    // ValidatorException does not derive from std::runtime_error, so this error passes the handler
    // in ValidateXml and reaches the caller, while the two below turn into false.
    if (!parser)
        throw std::runtime_error("Error creating parser context.");
    SchemaHolder schema(xmlSchemaParse(parser.get()));
    if (!schema)
        throw ValidatorException("Error due to invalid schema.");
    SchemaValidHolder valid(xmlSchemaNewValidCtxt(schema.get()));
    if (!valid)
        throw ValidatorException("Error creating schema validation context.");
    // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
    // internal error; the last two both give false.
    return xmlSchemaValidateDoc(valid.get(), doc) == 0;
}

}  // namespace

bool ValidateXml(const std::string& schemaPath, const std::string& documentPath)
{
    DocHolder doc(xmlReadFile(documentPath.c_str(), nullptr, ParseOptions()));
    if (!doc)
        throw std::runtime_error("Error loading xml _document.");
    // The schema is parsed with its blanks kept, whatever has been saved before.
    DocHolder schemaDoc(xmlReadFile(schemaPath.c_str(), nullptr, XML_PARSE_NONET));
    if (!schemaDoc)
        throw std::runtime_error("Error loading schema.");
    try {
        return ValidateAgainst(schemaDoc.get(), doc.get());
    } catch (const ValidatorException& e) {
        std::cerr << "Exception occured:" << e.what() << "\n";
        return false;
    }
}

xmlDocPtr CreateDocument(const std::string& path, const std::string& rootName)
{
    DocHolder doc(xmlNewDoc(BAD_CAST "1.0"));
    if (!doc)
        throw std::bad_alloc();
    xmlNodePtr root = xmlNewNode(nullptr, Xml(rootName));
    if (!root)
        throw std::bad_alloc();
    // From here the document owns the root, so freeing the document frees both. The holder lets go
    // only after the save.
    xmlDocSetRootElement(doc.get(), root);
    SaveDocument(path, doc.get());
    return doc.release();
}

xmlDocPtr ReadXmlFile(const std::string& path)
{
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, ParseOptions());
    if (!doc)
        throw std::runtime_error("failed to read the .xml file");
    return doc;
}

xmlDocPtr ParseXmlMemory(const std::string& text)
{
    // libxml2 takes the size as an int, so a longer text is refused before the cast could change
    // its length.
    if (text.size() > static_cast<std::size_t>(INT_MAX))
        throw std::runtime_error("failed to read the .xml file");
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, ParseOptions());
    if (!doc)
        throw std::runtime_error("failed to read the .xml file");
    return doc;
}

// The caller frees the context and must keep the document alive as long as the context is in use.
xmlXPathContextPtr CreateXPathContext(xmlDocPtr doc)
{
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context)
        throw std::runtime_error("failed to create the xpath context");
    return context;
}

void SaveDocument(const std::string& path, xmlDocPtr doc)
{
    // Set before the write and never cleared, so it affects later parses through ParseOptions for
    // the rest of the process.
    g_dropBlanks = true;
    xmlSaveFormatFileEnc(path.c_str(), doc, "UTF-8", 1);
}

void SetXmlErrorHandler(xmlGenericErrorFunc handler)
{
    xmlSetGenericErrorFunc(nullptr, handler);
}

std::vector<xmlNodePtr> EvaluateXPath(const std::string& expression, xmlDocPtr doc)
{
    XPathContextHolder context(CreateXPathContext(doc));
    // An expression yielding a number, string or boolean has no node set and gives an empty list;
    // only a failed evaluation throws.
    XPathObjectHolder result(xmlXPathEvalExpression(Xml(expression), context.get()));
    if (!result)
        throw std::runtime_error("failed to evaluate xpath");
    std::vector<xmlNodePtr> nodes;
    const xmlNodeSet* set = result->nodesetval;
    const int count = set ? set->nodeNr : 0;
    try {
        for (int i = 0; i < count; ++i) {
            if (set->nodeTab[i]->type != XML_ELEMENT_NODE)
                continue;
            // Deep copies outlive both the result and the document. The vector holds bare
            // pointers, so the handler below has to free the copies already stored.
            xmlNodePtr copy = xmlCopyNode(set->nodeTab[i], 1);
            if (!copy)
                throw std::bad_alloc();
            nodes.push_back(copy);
        }
    } catch (...) {
        for (xmlNodePtr n : nodes)
            xmlFreeNode(n);
        throw;
    }
    return nodes;
}

std::string GetNodeAttribute(const std::string& name, xmlNodePtr node)
{
    // A null node, a missing attribute and an empty value all give "". The comparison uses the
    // name without its namespace prefix.
    for (xmlAttrPtr attr = node ? node->properties : nullptr; attr; attr = attr->next) {
        if (xmlStrcmp(attr->name, Xml(name)) != 0)
            continue;
        // The last argument asks for entity references to be replaced by their text. The returned
        // buffer is libxml2's, so it is copied and then freed with xmlFree.
        xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
        std::string text = value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
        return text;
    }
    return "";
}

std::string XPathAttributeValue(const std::string& xmlText, const std::string& path, const std::string& defaultValue)
{
    // Searching from the end leaves '@' inside predicates alone. For "/a/b/@id" the '@' is at 5,
    // which gives attribute "id" and expression "/a/b".
    const std::size_t at = path.rfind('@');
    if (at == std::string::npos)
        return defaultValue;  // names no attribute
    const std::string attribute = path.substr(at + 1);
    // The character in front of the '@' is the '/' that separates it from the expression.
    const std::string expression = at == 0 ? std::string() : path.substr(0, at - 1);
    // No expression selects no element (libxml2 would refuse to evaluate it).
    if (expression.empty())
        return defaultValue;
    DocHolder doc(ParseXmlMemory(xmlText));
    std::vector<xmlNodePtr> nodes = EvaluateXPath(expression, doc.get());
    // The default applies only when no element matches; a matching element without the attribute
    // gives "". Further matches are ignored, but their copies still have to be freed.
    std::string value = nodes.empty() ? defaultValue : GetNodeAttribute(attribute, nodes.front());
    for (xmlNodePtr n : nodes)
        xmlFreeNode(n);
    return value;
}

}  // namespace slt
