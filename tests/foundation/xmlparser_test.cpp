/*
 * Pins down how DecodeEntities and XmlObject's parser treat ordinary, odd and broken text. Tables
 * pair an input with the exact output or error message, and many parsed elements are checked by
 * writing them back with ToString, so a change in the writer shows up here too. TreeIsLinked then
 * confirms the tree's links after parses, copies and failures. Deep, wide and attribute-heavy
 * inputs guard against recursion, lost children and slow lookups, and two threads parse at once to
 * show that their line counts stay apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "common/foundation/debuglog.h"
#include "common/foundation/xmlobject.h"
#include "xmltreecheck.h"

using Strings = std::vector<std::string>;

// The eight are lt, gt, amp, apos, quot and the two-digit #10, #13 and #09, in exactly this letter
// case; other text starting with an ampersand is copied unchanged. "&&lt;" gives "&<" because the
// first ampersand starts no reference and the scan resumes at the next character.
TEST(DecodeEntities, DecodesExactlyTheEightReferencesInOnePass)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;&gt;&amp;&apos;&quot;", "<>&'\""},
        {"a&#10;b&#13;c&#09;d", "a\nb\rc\td"},
        {"&amp;lt;", "&lt;"},  // a decoded character is not looked at again
        {"&#9;", "&#9;"},      // one-digit references are not entities
        {"&#x41;&nbsp;&LT;", "&#x41;&nbsp;&LT;"},
        {"a & b &", "a & b &"},
        {"&&lt;", "&<"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeEntities(c.in), c.out) << c.in;
}

// A message is built from line and position, both counted from 1, the reason, and then the
// innermost element being read, written as far as it got. When the text runs out, the position is
// that of its last character: "<a>text" has seven characters and fails at position 7.
TEST(XmlParse, ErrorMessagesCarryLinePositionAndTheElementSoFar)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"<a x=1/>",
         "XML Parsing Error (line 1, position 6) Single or double quote expected: 1 attribute: x tag value: a\n\n\n"
         "<a/>\n"},
        {"\n\nx", "XML Parsing Error (line 3, position 1) Left angle bracket character expected"},
        {"<a>\n<b y='1' x 'v'/>",
         "XML Parsing Error (line 2, position 12) Equal chracter expected: ' attribute value: x tag value: b"
         "<b y=\"1\"/>\n"},
        {"<?pi", "XML Parsing Error (line 1, position 4) Missing end tag: <?"},
        {"<_a/>", "XML Parsing Error (line 1, position 5) Invalid tag name<_a/>\n"},
        {"<1a x='1'/>", "XML Parsing Error (line 1, position 4) Invalid tag name: 1a<1a/>\n"},
        {"<XmL/>", "XML Parsing Error (line 1, position 6) Invalid tag name<XmL/>\n"},
        {"<!DOCTYPE a>", "XML Parsing Error (line 1, position 10) Invalid tag name: !DOCTYPE<!DOCTYPE/>\n"},
        {"<![CDATA[x]]>", "XML Parsing Error (line 1, position 13) Invalid tag name<![CDATA[x]]/>\n"},
        {"<a :x='1'/>", "XML Parsing Error (line 1, position 6) Invalid attribute name: :x<a/>\n"},
        {"<a><b></a>", "XML Parsing Error (line 1, position 10) Missing end tag: a<a>\n  <b/>\n</a>\n"},
        {"<a>text", "XML Parsing Error (line 1, position 7) Missing end tag: a<a/>\n"},
        {"<a x='1", "XML Parsing Error (line 1, position 7) Missing end tag: a<a/>\n"},
        {"<a></a", "XML Parsing Error (line 1, position 6) Missing Right Angle Bracket Character<a/>\n"},
        {"<a><?pi?></a>", "XML Parsing Error (line 1, position 13) Invalid tag name<?pi?>\n</a/>\n"},
        {"<a><b/><!-- c --><c>", "XML Parsing Error (line 1, position 20) Missing end tag: c<c/>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseError(c.text), c.message) << c.text;
}

TEST(XmlParse, AttributeNameTestCanBeSwitchedOffButElementNamesAreAlwaysTested)
{
    // ParseError gives an empty string when the text parses. The names here have the form of query
    // conditions, which the attribute name test would refuse.
    EXPECT_EQ(ParseError("<filter @#name='x' $!speed='1'/>", true), "");
    EXPECT_NE(ParseError("<filter @a='x'/>", false), "");
    EXPECT_NE(ParseError("<1filter/>", true), "");
}

// A child joins its parent only once it is complete, so b stays while the open c and d are
// dropped, yet the root keeps its name. The log holds one entry, with the text of the innermost
// open element, although three elements were left unfinished.
TEST(XmlParse, FailedParseKeepsOnlyWhatWasCompleteAndTheTextIsLogged)
{
    XmlObject element;
    // The earlier setting is kept and put back below, so that logging does not stay on for later
    // tests. EXPECT_THROW does not end the test when it fails, so the restoring line is still
    // reached.
    const bool wasOn = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(element.Parse("<a x='1'><b/><c><d>"), std::runtime_error);
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(wasOn);
    EXPECT_EQ(log, "XML:'<d>'\n");
    EXPECT_EQ(element.GetName(), "a");
    EXPECT_EQ(ChildNames(element), Strings{"b"});
    EXPECT_TRUE(TreeIsLinked(element));
}

TEST(XmlParse, StartTagsAttributesAndContent)
{
    // Text is written ahead of the children wherever it stood, as "<a> <b/>x<c/></a>" shows. The
    // value "&amp;lt;" decodes to "&lt;" and is escaped again on writing, while "&#9;" is not
    // decoded and so comes back as "&amp;#9;". In "<a x=\"1>2\"/>" the tag ends inside the value,
    // x is lost, and the later "/>" ends a.
    const struct {
        const char* text;
        const char* written;  // the parsed element written again
    } cases[] = {
        {"<a x='1' x=\"2\"/>", "<a x=\"2\"/>\n"},
        {"<a X='1' x='2'/>", "<a X=\"2\"/>\n"},
        {"<a></b>", "<a/>\n"},         // end tag names are not compared
        {"<a>x/>rest</a>", "<a/>\n"},  // "/>" in content ends a
        {"<a x=\"1>2\"/>", "<a/>\n"},  // ">" ends the tag inside a value
        {"<a x='&gt;' y='&amp;lt;' z='&#9;'/>", "<a x=\"&gt;\" y=\"&amp;lt;\" z=\"&amp;#9;\"/>\n"},
        {"<a x='1' <!-- y='0' --> z='2'/>", "<a x=\"1\" z=\"2\"/>\n"},
        {"<a x='1'y='2'/>", "<a x=\"1\" y=\"2\"/>\n"},  // no blank needed after a quote
        {"<a x y='2'/>", "<a/>\n"},                     // not x='..': fails below
        {"<a flag>t</a>", "<a>t</a>\n"},                // a name without "=" is dropped
        {"<a><b/><!-- <c/> --><d/></a>", "<a>\n  <b/>\n  <d/>\n</a>\n"},
        {"<!-- <!-- nested --> still --><a/>", "<a/>\n"},
        {"<a>  t &lt; u  <b/></a>", "<a>  t &lt; u    <b/>\n</a>\n"},
        {"<a>\n  <b/>\n</a>", "<a>\n  <b/>\n</a>\n"},         // blank runs give no text
        {"<a> <b/>x<c/></a>", "<a>x  <b/>\n  <c/>\n</a>\n"},  // first run with a non-blank
        {"<a>x>y</a>", "<a>x&gt;y</a>\n"},
        {"<a>>y</a>", "<a>y</a>\n"},  // ">" does not begin a run
        {"<\xC3\xA9 v='\xC3\xA9'/>", "<\xC3\xA9 v=\"\xC3\xA9\"/>\n"},
        {"<a v='x\x01y'/>", "<a v=\"x\"/>\n"},
        {"< a/>", "<a/>\n"},
        {"<a><?pi one?><b/></a>", "<a>\n  <?pi one?>\n  <b/>\n</a>\n"},
        {"<a><?xml version='1'?><b/></a>", "<a>\n  <b/>\n</a>\n"},  // children hold no declaration
    };
    for (const auto& c : cases) {
        // This row is the one that must fail, so its written text is not used. After x the parser
        // passes the blank and meets y where it needs "="; in "<a flag>" the name meets ">"
        // instead and is merely dropped. The contents are compared with strcmp because == would
        // compare addresses.
        if (std::strcmp(c.text, "<a x y='2'/>") == 0) {
            EXPECT_NE(ParseError(c.text).find("Equal chracter expected: y attribute value: x tag value: a"),
                      std::string::npos);
            continue;
        }
        XmlObject element{std::string(c.text)};
        EXPECT_EQ(element.ToString(), c.written) << c.text;
        EXPECT_TRUE(TreeIsLinked(element)) << c.text;
    }
}

// The declaration's pairs go into a list of their own and do not appear among the processing
// instructions, which are kept as whole strings. Writing puts the declaration first and uses
// double quotes whichever quote was read.
TEST(XmlParse, DeclarationAndInstructionsBelongToTheFollowingElement)
{
    const XmlObject root{std::string("<?xml version=\"1.0\" encoding='UTF-8'?>\n<?style a?><r/>")};
    const auto declaration = root.GetDeclarationAttributes();
    // Stops the test on a wrong size, so the indexing below stays within the list.
    ASSERT_EQ(declaration.size(), 2u);
    EXPECT_EQ(declaration[0].GetName(), "version");
    EXPECT_EQ(declaration[1].GetValue(), "UTF-8");
    EXPECT_EQ(root.GetProcessingInstructions(), Strings{"<?style a?>"});
    EXPECT_EQ(root.ToString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?style a?>\n<r/>\n");
}

// The result points into the caller's own text just behind the element, so it can be handed to the
// next Parse to read a sequence. A null result means that only blanks and comments were left.
TEST(XmlParse, ReturnsWhereTheElementEndedAndNoneWhenNothingIsLeft)
{
    const char* text = "<a/> <!-- c --> <b x='1'>t</b>  <!-- end --> ";
    XmlObject a;
    XmlObject b;
    XmlObject none;
    const char* afterA = a.Parse(text);
    // "<a/>" is four characters long, and the blank and comment after it are left for the next
    // call.
    ASSERT_EQ(afterA, text + 4);
    const char* afterB = b.Parse(afterA);
    ASSERT_NE(afterB, nullptr);
    EXPECT_EQ(std::string(afterB), "  <!-- end --> ");
    EXPECT_EQ(b.GetText(), "t");
    EXPECT_EQ(none.Parse(afterB), nullptr);
    EXPECT_TRUE(none.IsEmpty());

    // An empty text returns its own address, unlike a text of blanks, which returns null. The
    // comparison is of pointers, not of contents.
    const char* empty = "";
    EXPECT_EQ(none.Parse(empty), empty);
    EXPECT_EQ(none.Parse(nullptr), nullptr);
    EXPECT_TRUE(XmlObject(std::string(" <!-- only a comment --> ")).IsEmpty());
    // Instructions read before the text ran out stay with the element.
    XmlObject instructionsOnly;
    EXPECT_EQ(instructionsOnly.Parse("<?xml version='1.0'?><?pi?> "), nullptr);
    EXPECT_EQ(instructionsOnly.GetProcessingInstructions(), Strings{"<?pi?>"});
    EXPECT_EQ(instructionsOnly.GetDeclarationAttribute("version"), "1.0");
}

// A second parse into an element adds to what it holds: attributes by the list's rule,
// children after the ones it has, and so on for many parses.
TEST(XmlParse, ParsingIntoAnElementAgainAddsToWhatItHolds)
{
    XmlObject root;
    root.Parse("<r a='1'><b/></r>");
    // A differs from a only in letter case, so it replaces the value and the first spelling stays;
    // c is new and goes to the end.
    root.Parse("<r A='2' c='3'><c><d/></c><e/></r>");
    EXPECT_EQ(AttributeNames(root), (Strings{"a", "c"}));
    EXPECT_EQ(root.GetAttribute("a"), "2");
    EXPECT_EQ(ChildNames(root), (Strings{"b", "c", "e"}));
    EXPECT_TRUE(TreeIsLinked(root));
    for (int i = 0; i < 3000; ++i)
        root.Parse("<r><x/><y/></r>");
    // Three children from the first two parses and two from each of the 3000 rounds.
    ASSERT_EQ(ChildNames(root).size(), 3 + 2 * 3000u);
    EXPECT_EQ(std::prev(root.ChildrenEnd())->GetName(), "y");
    // c was added early, so finding it with its d and the indentation of depth 1 shows that later
    // growth of the child list did not disturb it.
    EXPECT_EQ(root.ChildrenNamed("c").front()->ToString(), "  <c>\n    <d/>\n  </c>\n");
    EXPECT_TRUE(TreeIsLinked(root));
}

// Thousands of children under one element, complete or cut short by the end of the
// text: every complete child is kept, in order, linked, with its own children.
TEST(XmlParse, ElementsOfThousandsOfChildrenKeepEveryCompleteOneInOrder)
{
    std::string text = "<r>";
    constexpr int kChildren = 10000;
    for (int i = 0; i < kChildren; ++i)
        text += "<c i='" + std::to_string(i) + "'><d/></c>";
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "complete" : "cut short");
        XmlObject r;
        // The cut text ends inside an eleventh-thousand element that has its d but no end tag, so
        // it must be missing from the result while the 10000 before it stay.
        const std::string parsed = complete ? text + "<e/></r>" : text + "<c i='last'><d/>";
        if (complete)
            r.Parse(parsed.c_str());
        else
            EXPECT_THROW(r.Parse(parsed.c_str()), std::runtime_error);
        ASSERT_EQ(ChildNames(r).size(), kChildren + (complete ? 1u : 0u));
        int i = 0;
        // Bounded by kChildren so that the extra e of the complete text is left out; the size
        // check above guarantees that the iterator stays within the list.
        for (auto c = r.ChildrenBegin(); i < kChildren; ++c, ++i) {
            ASSERT_EQ(c->GetAttribute("i"), std::to_string(i));
            ASSERT_EQ(ChildNames(*c), Strings{"d"});
        }
        EXPECT_TRUE(TreeIsLinked(r));
    }
}

// Text and children are passed over, but their nesting is still followed: the end tag of c does
// not end r, and the returned pointer stands at "<next/>". The top element keeps its instructions
// and attributes.
TEST(XmlParse, SkipModeReadsOnlyTheTopElementsTag)
{
    const char* text = "<?pi?><r a='1'>text<c x='2'><d/></c></r><next/>";
    XmlObject record;
    const char* end = record.Parse(text, nullptr, false, true);
    EXPECT_EQ(std::string(end), "<next/>");
    EXPECT_EQ(record.ToString(), "<?pi?>\n<r a=\"1\"/>\n");
    // Children's attributes are not read, so even invalid ones pass.
    XmlObject skipped;
    EXPECT_NO_THROW(skipped.Parse("<r><c 1='x' y=z/></r>", nullptr, false, true));
}

TEST(XmlParse, DeepDocumentsParseCopyWriteAndDestroyWithoutRecursion)
{
    // Deep enough that a function calling itself once per level would be likely to exhaust the
    // stack, so parsing, copying, writing and destroying must each work by loops.
    constexpr int kDepth = 100000;
    std::string text;
    for (int i = 0; i < kDepth; ++i)
        text += "<e>";
    for (int i = 0; i < kDepth; ++i)
        text += "</e>";
    auto root = std::make_unique<XmlObject>(text);
    const XmlObject* leaf = root.get();
    while (leaf->ChildrenBegin() != leaf->ChildrenEnd())
        leaf = &*leaf->ChildrenBegin();
    EXPECT_EQ(leaf->GetDepth(), kDepth - 1);

    XmlObject copy(*root);
    EXPECT_TRUE(TreeIsLinked(copy));
    // Destroying the original first means that the steps below would reach freed elements if the
    // copy shared any with it.
    root.reset();

    // Nameless elements write no indentation of their own, so the text stays small.
    XmlObject* element = &copy;
    while (element->ChildrenBegin() != element->ChildrenEnd()) {
        element->SetName("");
        element = &*element->ChildrenBegin();
    }
    const std::string written = copy.ToString();
    // One character for each of the 99999 nameless elements, two blanks of indentation per level
    // for the leaf at depth 99999, and five for "<e/>" with its newline: 300002 in all.
    EXPECT_EQ(written.size(), static_cast<std::size_t>(kDepth - 1 + 2 * (kDepth - 1) + 5));

    std::string unclosed;
    for (int i = 0; i < kDepth; ++i)
        unclosed += "<e>";
    EXPECT_NE(ParseError(unclosed).find("Missing end tag: e"), std::string::npos);
}

// Searching the earlier attributes for each one took minutes at this size.
TEST(XmlParse, ManyAttributesParseInLinearTimeAndRepeatedNamesStillReplace)
{
    constexpr int kCount = 300000;
    std::string attributes;
    for (int i = 0; i < kCount; ++i)
        attributes += " n" + std::to_string(i) + "='" + std::to_string(i) + "'";
    // The repeats hit both ends of the list and the entries around index 32, two of them in
    // another letter case. They must replace values without adding entries, and index 33 must keep
    // its own.
    const std::string repeated = " N0='first' n31='a' N32='b' n299999='last'";
    // The same attributes go into the declaration and the start tag, so both lists are held to the
    // same result and speed.
    const XmlObject element("<?xml" + attributes + repeated + "?><catalog" + attributes + repeated + "/>");

    const auto check = [&](const XmlObject::AttributeList& list, const char* which) {
        ASSERT_EQ(list.size(), static_cast<std::size_t>(kCount)) << which;
        EXPECT_EQ(list[0].GetName(), "n0") << which;  // the first spelling of the name stays
        EXPECT_EQ(list[0].GetValue(), "first") << which;
        EXPECT_EQ(list[31].GetValue(), "a") << which;
        EXPECT_EQ(list[32].GetName(), "n32") << which;
        EXPECT_EQ(list[32].GetValue(), "b") << which;
        EXPECT_EQ(list[33].GetValue(), "33") << which;
        EXPECT_EQ(list[kCount - 1].GetValue(), "last") << which;
    };
    check(element.GetAttributes(), "attributes");
    check(element.GetDeclarationAttributes(), "declaration");
}

// Each name is set again in another spelling right after a later name, so the lookup
// runs at every length a list passes through: below and at the switch from searching
// to the table, and across each growth of the table. The same sets made one by one on
// a list are the reference.
TEST(XmlParse, LongStartTagsKeepTheFirstOfNamesEqualIgnoringAsciiCase)
{
    const struct {
        const char* what;
        int count;  // names in the first spelling: this prefix and a number
        const char* first;
        const char* again;  // the other spelling of the prefix
        std::size_t attributes;
    } cases[] = {
        {"searched, below the switch", 31, "n", "N", 31},
        {"at the switch", 32, "n", "N", 32},
        {"past the switch", 33, "n", "N", 33},
        {"every ASCII letter, through growth", 3000, "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3000},
        {"letters beyond ASCII keep their case", 100, "\xC3\xA9", "\xC3\x89", 150},
    };
    for (const auto& c : cases) {
        std::string text;
        XmlObject::AttributeList expected;
        const auto add = [&](const std::string& name, const std::string& value) {
            text += " " + name + "='" + value + "'";
            expected.Set(name, value);
        };
        // i / 2 is never above i, so the second name has already been set in its first spelling.
        // For n, round 4 sets N2 to r4 and round 5 sets it to r5, so n2 ends as r5. With the
        // accented letter the spellings stay distinct: 100 names plus N-forms 0 to 49 make 150.
        for (int i = 0; i < c.count; ++i) {
            add(c.first + std::to_string(i), "v" + std::to_string(i));
            add(c.again + std::to_string(i / 2), "r" + std::to_string(i));
        }
        ASSERT_EQ(expected.size(), c.attributes) << c.what;
        const XmlObject element("<?xml" + text + "?><e" + text + "/>");
        for (const XmlObject::AttributeList& list : {element.GetAttributes(), element.GetDeclarationAttributes()}) {
            ASSERT_EQ(list.size(), c.attributes) << c.what;
            for (std::size_t i = 0; i < c.attributes; ++i) {
                EXPECT_EQ(list[i].GetName(), expected[i].GetName()) << c.what << " at " << i;
                EXPECT_EQ(list[i].GetValue(), expected[i].GetValue()) << c.what << " at " << i;
            }
        }
    }
}

TEST(XmlParse, ParsesRunSideBySideWithTheirOwnCounters)
{
    const auto worker = [](const std::string& text, const std::string& expected, bool* ok) {
        for (int i = 0; i < 200; ++i)
            *ok = *ok && ParseError(text).starts_with(expected);
    };
    bool first = true;
    bool second = true;
    std::thread a(worker, std::string("<a>\n\n\n\n<b></a"), "XML Parsing Error (line 5, position 6)", &first);
    std::thread b(worker, std::string("<a>\n 1"), "XML Parsing Error (line 2, position 2)", &second);
    // Both threads must have ended before the flags are read and before these locals go away.
    a.join();
    b.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
}
