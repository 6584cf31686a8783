/*
 * Checks the exact text that XmlObject and XmlAttribute write and, where it matters, parses that
 * text again to compare it with the source. Elements are built by hand or parsed from short
 * strings, then written through ToString, Write or the stream operator. The expected strings
 * include each blank and line break, so a change of layout shows up here first.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "common/foundation/xmlobject.h"

TEST(XmlWrite, TextComesRightAfterTheStartTagAndChildrenAreIndented)
{
    XmlObject a;
    a.SetName("a");
    a.SetAttribute("x", "1");
    a.SetText("t");
    XmlObject b;
    b.SetName("b");
    a.AddChild(b);
    // One level below the root gives b its two blanks. The end tag of a moves to a new line
    // because a has a child; an element with text alone, like t below, stays on one line.
    EXPECT_EQ(a.ToString(), "<a x=\"1\">t  <b/>\n</a>\n");
    // Read back, the text gains the blanks that indent the first child.
    EXPECT_EQ(XmlObject(a.ToString()).GetText(), "t  ");

    const XmlObject deep(std::string("<r><s><t>x</t><u/></s></r>"));
    EXPECT_EQ(deep.ToString(), "<r>\n  <s>\n    <t>x</t>\n    <u/>\n  </s>\n</r>\n");
    // A child is written from its own depth.
    EXPECT_EQ(deep.ChildrenBegin()->ToString(), "  <s>\n    <t>x</t>\n    <u/>\n  </s>\n");
}

TEST(XmlWrite, EscapesInTextAndAttributeValues)
{
    // Only the double quote differs between the two columns, since attribute values are written
    // within double quotes. Tab, line feed and carriage return become character references because
    // standard XML parsing would otherwise turn them into blanks inside an attribute value.
    const struct {
        const char* raw;
        const char* text;
        const char* attribute;
    } cases[] = {
        {"\t\n\r", "&#09;&#10;&#13;", "&#09;&#10;&#13;"},
        {"&<>", "&amp;&lt;&gt;", "&amp;&lt;&gt;"},
        {"\"'", "\"'", "&quot;'"},
        {"\xC3\xA9 plain", "\xC3\xA9 plain", "\xC3\xA9 plain"},
    };
    for (const auto& c : cases) {
        XmlObject e;
        e.SetName("e");
        e.SetText(c.raw);
        e.SetAttribute("v", c.raw);
        EXPECT_EQ(e.ToString(), std::string("<e v=\"") + c.attribute + "\">" + c.text + "</e>\n");
        // Read back, both come out as they went in.
        const XmlObject back(e.ToString());
        EXPECT_EQ(back.GetText(), c.raw);
        EXPECT_EQ(back.GetAttribute("v"), c.raw);
    }
    // Write puts out the bare name and value without a leading blank, and nothing for an attribute
    // whose name is empty.
    std::ostringstream out;
    XmlAttribute::Write(out, XmlAttribute("q", "\"x\""));
    XmlAttribute::Write(out, XmlAttribute("", "lost"));
    EXPECT_EQ(out.str(), "q=\"&quot;x&quot;\"");
}

TEST(XmlWrite, DeclarationPutsVersionFirstWithoutChangingTheElement)
{
    // The rows cover a version that is present, one that is missing and written as 1.0, and one
    // spelled VERSION, which is written in lower case with its value 2 and moved to the front.
    const struct {
        const char* text;
        const char* declaration;
    } cases[] = {
        {"<?xml version='1.0' encoding='UTF-8'?><r/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {"<?xml encoding='UTF-8'?><r/>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {"<?xml encoding='UTF-8' VERSION='2'?><r/>", "<?xml version=\"2\" encoding=\"UTF-8\"?>\n"},
    };
    for (const auto& c : cases) {
        const XmlObject root{std::string(c.text)};
        // A copy taken before writing. In the second row the element holds no version, so adding
        // the default to the element itself would change the size compared below.
        const auto before = root.GetDeclarationAttributes();
        EXPECT_EQ(root.ToString(), std::string(c.declaration) + "<r/>\n");
        const auto after = root.GetDeclarationAttributes();
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(before[i].GetName(), after[i].GetName());
        // Written and read again, the declaration survives.
        EXPECT_EQ(XmlObject(root.ToString()).ToString(), root.ToString());
    }
}

TEST(XmlWrite, NamelessElementsWriteTheirContentAlone)
{
    XmlObject nameless;
    nameless.SetAttribute("x", "1");
    nameless.SetText("t");
    XmlObject child;
    child.SetName("c");
    child.AddProcessingInstruction("<?pi?>");
    child.AddProcessingInstruction("");
    nameless.AddChild(child);
    // Without a name there are no tags, yet the attribute, the text and the children are still
    // written. The instruction of c stands on its own line at c's indent, and the empty
    // instruction leaves no line.
    EXPECT_EQ(nameless.ToString(), " x=\"1\"t  <?pi?>\n  <c/>\n");

    XmlObject attributeWithoutName;
    attributeWithoutName.SetName("e");
    attributeWithoutName.SetAttribute("", "v");
    // Name and value are dropped, but the blank that separates attributes remains.
    EXPECT_EQ(attributeWithoutName.ToString(), "<e />\n");
    EXPECT_EQ(XmlObject().ToString(), "");

    std::ostringstream out;
    out << child;
    EXPECT_EQ(out.str(), child.ToString());
}
