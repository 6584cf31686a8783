#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "pci/pcisummary.h"

namespace {

// Each function as a root's text: what a reader can see of it.
std::vector<std::string> Functions(const PciSummary& summary)
{
    std::vector<std::string> texts;
    summary.ForEachFunction([&](const XmlObject& function) { texts.push_back(XmlObject(function).ToString()); });
    return texts;
}

std::vector<std::string> Functions(const XmlObject& tree)
{
    std::vector<std::string> texts;
    for (auto child = tree.ChildrenBegin(); child != tree.ChildrenEnd(); ++child)
        texts.push_back(XmlObject(*child).ToString());
    return texts;
}

std::string Written(PciSummary& summary)
{
    optstream out;
    summary.Serialize(out, true);
    out.Close();
    return out.Bytes();
}

std::string Written(XmlObject tree)
{
    optstream out;
    out.WriteObject(tree);
    out.Close();
    return out.Bytes();
}

// Texts the sibling library writes, texts in other forms the parser takes, and texts on
// the edge between them: the summary reads each as the whole text's tree does.
const char* const kTexts[] = {
    "<pciSummary>\n"
    "  <structure name=\"pciDevice\" description=\"A &amp; B &lt;x&gt;\" caption='say \"hi\"'>\n"
    "    <property name=\"bus\" value=\"0\"/>\n"
    "    <property name=\"vendorID\" value=\"8086\"/>\n"
    "  </structure>\n"
    "  <structure name=\"pciDevice\">\n"
    "    <property name=\"bus\" value=\"2\"/>\n"
    "  </structure>\n"
    "</pciSummary>\n",
    "<r><a><b><c x='1'/></b></a><d/></r>",
    "<r><a x='' y=\"\"/><b z='' x='1'/></r>",
    "<r>\n\t<a\tx='1'\r\n  y=\"2\" />\r\n<b></b></r>",
    "<r><a x=\"a\001b\" y=\"c\377d\"/></r>",     // values cut where the model cuts them
    "<r><a></b><c/></x> trailing <unclosed",     // end tags close by depth; after the root, nothing counts
    "<r><a x=\"-->\"/><!-- <b/> --><c/></r>",    // comment markers
    "<r><a x=\"<!--\"/><b/><c y=\"-->\"/></r>",  // inside values too
    "<r><a x=\"a--b\" y='<!-' z='- -'/><b/></r>",
    "<r><a x='1'/>-- text --<b/></r>",  // character data beside the functions
    "<r>text<a/>/><b/></r>",            // "/>" in character data ends the root
    "<?xml version=\"1.0\"?><?pi x?><r><a/><?pi y?><b/></r>",
    "<r><a x = \"1\"y='2'/><my-tag/></r>",
    "<r><a/x='1'/><b/x></b/x><c /></r>",  // a tag name ends only at a blank or ">"
    "<r><xmlns a='1'/><xml1/></r>",
    "<pciSummary/>",
    "<error>Failed to load GetPCISummary function in kestu_dl.dll!!!</error>",
    "",
    " \n ",
};

void ExpectReadAsItsWholeTree(const std::string& text)
{
    SCOPED_TRACE(text.substr(0, 200));
    const XmlObject tree(text);
    PciSummary summary = PciSummary::FromText(text);
    EXPECT_EQ(Functions(summary), Functions(tree));
    EXPECT_EQ(summary.Tree().ToString(), tree.ToString());
    EXPECT_EQ(Written(summary), Written(tree));
}

TEST(PciSummary, ReadsEveryTextAsItsWholeTreeDoes)
{
    for (const char* text : kTexts)
        ExpectReadAsItsWholeTree(text);
}

// Hundreds of names and values, short and long, each kept once or in place.
TEST(PciSummary, ReadsATextOfManyNamesAndValues)
{
    std::string text = "<pciSummary>";
    for (int i = 0; i < 400; ++i)
        text += "<structure n" + std::to_string(i) + "='" + std::to_string(i * 7919) + "' caption='" +
                std::string(static_cast<std::size_t>(i % 40), 'c') + "\"'><property name='p" + std::to_string(i % 150) +
                "' value=\"" + std::to_string(i) + "\"/></structure>";
    ExpectReadAsItsWholeTree(text + "</pciSummary>");
}

// The functions of the sibling library's form are found one after another, as many as
// there are.
TEST(PciSummary, AKeptTextGivesEachFunctionOnce)
{
    std::string text = "<pciSummary>\n";
    for (int bus = 0; bus < 300; ++bus)
        text += "  <structure name=\"pciDevice\">\n    <property name=\"bus\" value=\"" + std::to_string(bus) +
                "\"/>\n  </structure>\n";
    text += "</pciSummary>\n";
    std::vector<std::string> buses;
    PciSummary::FromText(text).ForEachFunction(
        [&](const XmlObject& function) { buses.push_back(function.GetProperty("bus")); });
    ASSERT_EQ(buses.size(), 300u);
    EXPECT_EQ(buses.front(), "0");
    EXPECT_EQ(buses.back(), "299");
}

TEST(PciSummary, ATextThatDoesNotParseFailsAsTheParserDoes)
{
    for (const char* text : {
             "<pciSummary><structure name='a'>",
             "<pciSummary><structure name='a'/>",
             "<r><a x=1/></r>",
             "<r><1a/></r>",
             "<r><xml/></r>",
             "<r><XML/></r>",
             "<r><a x=\"1\"</r>",
             "<r><a x='1' xml='2'/></r>",
             "<r></",
             "<r><a x=\"<!--\"/><b/></r>",  // a comment that never ends
             "text",
         }) {
        SCOPED_TRACE(text);
        std::string expected;
        try {
            XmlObject{std::string(text)};
        } catch (const std::runtime_error& error) {
            expected = error.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            PciSummary::FromText(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), expected);
        }
    }
}

// Reading a stream adds its summary to the one held, kept text or tree, as reading an
// element does.
TEST(PciSummary, ReadingAddsToTheSummaryHeld)
{
    const std::string held = "<pciSummary><structure name='a'/></pciSummary>";
    const std::string bytes = Written(XmlObject("<saved><structure name='b'/><structure name='c'/></saved>"));
    for (PciSummary summary : {PciSummary::FromText(held), PciSummary::FromText("<!-- --> " + held)}) {
        XmlObject expected(held);
        iptstream expectedIn(bytes, StreamSource::Memory);
        expectedIn.ReadObject(expected);
        iptstream in(bytes, StreamSource::Memory);
        summary.Serialize(in, false);
        EXPECT_EQ(summary.Tree().ToString(), expected.ToString());
        EXPECT_EQ(Functions(summary), Functions(expected));
    }
}

}  // namespace
