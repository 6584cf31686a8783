#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>

// Thin helpers over libxml2 for callers that work on libxml2 documents. Documents and
// node copies returned here belong to the caller (xmlFreeDoc / xmlFreeNode).
// libxml2 is shared with the host process: parses use per-call options and never
// change its process-wide defaults, and never reach the network.
namespace slt {

class ValidatorException : public std::exception {
public:
    explicit ValidatorException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// True when the document file is valid against the schema file; an unusable schema
// is reported on stderr and gives false. Unreadable files throw std::runtime_error.
bool ValidateXml(const std::string& schemaPath, const std::string& documentPath);

xmlDocPtr CreateDocument(const std::string& path, const std::string& rootName);
xmlDocPtr ReadXmlFile(const std::string& path);
xmlDocPtr ParseXmlMemory(const std::string& text);
xmlXPathContextPtr CreateXPathContext(xmlDocPtr doc);
// Saves indented UTF-8; later parses of these helpers then drop ignorable blanks.
void SaveDocument(const std::string& path, xmlDocPtr doc);
void SetXmlErrorHandler(xmlGenericErrorFunc handler);

// Deep copies of the element nodes the expression selects, in node-set order.
std::vector<xmlNodePtr> EvaluateXPath(const std::string& expression, xmlDocPtr doc);
std::string GetNodeAttribute(const std::string& name, xmlNodePtr node);

// The XPath form of XmlObject::GetValue: path is "<xpath>/@<attribute>", applied to
// the document parsed from xmlText.
std::string XPathAttributeValue(const std::string& xmlText, const std::string& path, const std::string& defaultValue);

}  // namespace slt
