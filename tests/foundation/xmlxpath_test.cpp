/*
 * Tests the wrappers around libxml2: schema validation, XPath selection, attribute lookup, and
 * creating, saving and reading documents. The wrappers hand out raw libxml2 pointers, so the tests
 * free documents through a small owner and selected nodes through a helper. Tests that provoke
 * errors first install a handler that drops libxml2's messages, and then check the exception or
 * the false result.
 */
#include "common/foundation/xmlxpath.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include "scratchdir.h"

namespace {

std::string Schema(const std::string& name)
{
    return FoundationFixture("schema/" + name).string();
}

// Frees the document at the end of the scope, also when an ASSERT leaves the test early. It must
// not be copied, as both copies would free the same document.
struct Doc {
    explicit Doc(xmlDocPtr d) : doc(d) {}
    ~Doc() { xmlFreeDoc(doc); }
    xmlDocPtr doc;
};

// Selected nodes belong to the caller and are no part of the document's tree, so freeing the
// document does not release them. The vector holds dangling pointers afterwards.
void FreeNodes(std::vector<xmlNodePtr>& nodes)
{
    for (xmlNodePtr n : nodes)
        xmlFreeNode(n);
}

// Matches the signature of libxml2's generic error function and ignores what it is given.
void Quiet(void*, const char*, ...) {}

}  // namespace

TEST(XmlSchema, ValidatesDocuments)
{
    slt::SetXmlErrorHandler(Quiet);
    EXPECT_TRUE(slt::ValidateXml(Schema("device.xsd"), Schema("valid.xml")));
    EXPECT_FALSE(slt::ValidateXml(Schema("device.xsd"), Schema("invalid.xml")));
}

TEST(XmlSchema, InvalidSchemaIsReportedAndGivesFalse)
{
    slt::SetXmlErrorHandler(Quiet);
    // The handler is silent here, so the captured line is written to stderr by the validation
    // itself. The comparison is exact: any further output would fail the test.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(slt::ValidateXml(Schema("notaschema.xsd"), Schema("valid.xml")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Exception occured:Error due to invalid schema.\n");
}

TEST(XmlSchema, UnreadableFilesThrowInOrder)
{
    slt::SetXmlErrorHandler(Quiet);
    try {
        // With both files missing, the error names the document, which shows that it is loaded
        // before the schema. The second call gives a readable document to get as far as the
        // schema.
        slt::ValidateXml("/nonexistent/s.xsd", "/nonexistent/d.xml");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error loading xml _document.");
    }
    try {
        slt::ValidateXml("/nonexistent/s.xsd", Schema("valid.xml"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error loading schema.");
    }
}

TEST(XPath, SelectsElementCopiesOnly)
{
    Doc d(slt::ParseXmlMemory("<r><a n='1'/><a n='2'>t</a><b/></r>"));
    std::vector<xmlNodePtr> nodes = slt::EvaluateXPath("//a", d.doc);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(slt::GetNodeAttribute("n", nodes[1]), "2");
    EXPECT_EQ(nodes[0]->parent, nullptr);  // independent copies
    EXPECT_NE(nodes[1]->children, nullptr);
    FreeNodes(nodes);
    // Both expressions match something, but attribute and text nodes are no elements. They are
    // left out, and the result is empty instead of an error.
    EXPECT_TRUE(slt::EvaluateXPath("//a/@n", d.doc).empty());
    EXPECT_TRUE(slt::EvaluateXPath("//a/text()", d.doc).empty());
}

TEST(XPath, Failures)
{
    slt::SetXmlErrorHandler(Quiet);
    EXPECT_THROW(slt::ParseXmlMemory("<r>"), std::runtime_error);
    EXPECT_THROW(slt::ReadXmlFile("/nonexistent.xml"), std::runtime_error);
    Doc d(slt::ParseXmlMemory("<r/>"));
    try {
        // A malformed expression throws, so it can be told from one that matches nothing.
        slt::EvaluateXPath("//[", d.doc);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "failed to evaluate xpath");
    }
}

TEST(XPath, AttributeNamesAreExact)
{
    Doc d(slt::ParseXmlMemory("<r name='x' e='a&amp;b' empty=''/>"));
    xmlNodePtr root = xmlDocGetRootElement(d.doc);
    // The lookup is case-sensitive. A missing attribute and an empty one both give an empty
    // string, so this result alone cannot tell them apart.
    EXPECT_EQ(slt::GetNodeAttribute("Name", root), "");
    EXPECT_EQ(slt::GetNodeAttribute("name", root), "x");
    EXPECT_EQ(slt::GetNodeAttribute("e", root), "a&b");
    EXPECT_EQ(slt::GetNodeAttribute("empty", root), "");
}

TEST(XPath, AttributeValueForm)
{
    const std::string xml = "<r><dev id='a' v='1'/><dev id='b' v='2'/></r>";
    // The last argument is the answer when nothing matches. With several matches the first in
    // document order wins: the third call finds 1 and 2 and returns 1.
    EXPECT_EQ(slt::XPathAttributeValue(xml, "/r/dev[@id='b']/@v", "-"), "2");
    EXPECT_EQ(slt::XPathAttributeValue(xml, "/r/dev[@id='c']/@v", "-"), "-");
    EXPECT_EQ(slt::XPathAttributeValue(xml, "/r/dev/@v", "-"), "1");
}

TEST(XmlDocument, CreateSaveAndReadBack)
{
    ScratchDir dir;
    const std::string path = dir.File("doc.xml");
    Doc created(slt::CreateDocument(path, "catalog"));
    xmlNewChild(xmlDocGetRootElement(created.doc), nullptr, BAD_CAST "entry", BAD_CAST "x");
    slt::SaveDocument(path, created.doc);
    EXPECT_EQ(dir.Read("doc.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalog>\n  <entry>x</entry>\n</catalog>\n");
    Doc read(slt::ReadXmlFile(path));
    xmlNodePtr root = xmlDocGetRootElement(read.doc);
    ASSERT_NE(root, nullptr);
    // Blanks between elements are dropped once a document was saved.
    ASSERT_NE(root->children, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(root->children->name), "entry");
    // ... by our parses only: libxml2's own default, which the host shares, is untouched.
    const std::string text = "<r>\n  <e/>\n</r>";
    // Parsed directly with options 0, where libxml2 keeps blanks by default, so the first child is
    // the text before e. Had the wrappers changed the global default, it would be e itself.
    Doc host(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0));
    ASSERT_NE(host.doc, nullptr);
    EXPECT_EQ(xmlDocGetRootElement(host.doc)->children->type, XML_TEXT_NODE);
}
