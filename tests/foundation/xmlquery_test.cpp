/*
 * Checks how elements are selected by path and predicate, how a single value is fetched, and how
 * text is quoted for use in a predicate. Most tests run tables against one shared document, with
 * Ids turning a selection into a short string that shows which elements were reached, in which
 * order and how often. Later tests try Matches on one element, predicates that cannot be read, and
 * values full of quotes and markup.
 */
#include "common/foundation/xmlquery.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

namespace {

// Many rows depend on what is absent as much as on what is present: s1 has no speed property, e1
// has no children, and property elements have no id. The three spellings of system show that step
// names ignore letter case.
const char* const kTree = R"(<root e="">
  <SYSTEM key="0000" id="first"/>
  <system key="0000" id="second"/>
  <System key="1111" id="third"/>
  <tc id="tc1" name="aXyZb" useProcFs="1"/>
  <tc id="tc2" name="xyz2" useProcFs="2"/>
  <structure id="s0" type="0">
    <property name="acpi_support" value="Yes"/>
    <property name="speed" value="1"/>
    <property name="it's" value="v"/>
    <property name="label" value="O'Brien"/>
  </structure>
  <structure id="s1" type="1">
    <property name="bus" value="3"/>
    <property name="device" value="0"/>
    <property name="function" value="1"/>
    <property name="label" value="O"/>
  </structure>
  <dev id="d1" path="a/b">dev text<name>slash</name></dev>
  <item id="i1" v="ABC">ABC</item>
  <item id="i2">abc</item>
  <holder id="h1"><item id="i3"/></holder>
  <empty id="e1"/>
</root>)";

// Each element reached, by its id (or its name when it has none).
std::string Ids(const XmlObject::ConstXmlObjectList& found)
{
    // Stays empty when nothing was selected, which is what the tables expect for such rows.
    std::string ids;
    for (const XmlObject* e : found) {
        if (!ids.empty())
            ids += ",";
        ids += e->GetAttribute("id", e->GetName());
    }
    return ids;
}

// The path may carry a predicate in brackets on its steps, while the filter is a separate
// predicate applied to the last step: "structure/property" with "@name='bus'" tests the property
// elements, not the structures.
struct SelectCase {
    const char* path;
    const char* filter;
    const char* expected;
};

// In a condition "@" looks at an attribute, "$" at the value of the property child with that name,
// and a bare name at a child's text. "#" asks for containment, "*" for mere presence and "!" for
// the opposite; on child text "!" negates containment, so dev[!name='las'] fails on "slash". All
// conditions must hold, so $bus, $device and $function together leave only s1.
const SelectCase kSelectCases[] = {
    {"SYSTEM[@key='0000']", "", "first,second"},
    {"system", "", "first,second,third"},
    {"system", "@key='1111'", "third"},
    {"tc[@#name='XYZ']", "", "tc1,tc2"},
    {"tc", "@useProcFs='2'", "tc2"},
    {"structure[$bus='3' $device='0' $function='1']", "", "s1"},
    {"structure[$BUS='3'$device='0']", "", "s1"},  // no blank needed after a quote
    {"structure[$acpi_support='YES']", "", "s0"},
    {"structure[$#acpi_support='e']", "", "s0"},
    {"structure[$!speed='1']", "", ""},  // needs a property named speed
    {"structure[$!speed='2']", "", "s0"},
    {"structure[@!speed='1']", "", "s0,s1"},  // a missing attribute differs
    {"structure[$*speed='']", "", "s0"},
    {"structure[@*type='']", "", "s0,s1"},
    {"structure[@*nosuch='']", "", ""},
    {"structure[@nosuch='']", "", "s0,s1"},  // a missing attribute is empty
    {"structure[@#type='']", "", "s0,s1"},
    {"structure/property", "@name='bus'", "property"},
    {"dev[name='SLASH']", "", "d1"},  // child text, ignoring case
    {"dev[#name='SLA']", "", ""},     // contains, letter case counting
    {"dev[#name='las']", "", "d1"},
    {"dev[!name='las']", "", ""},
    {"dev[!name='xyz']", "", "d1"},
    {"empty[!name='x']", "", "e1"},  // no child of that name
    {"holder[*item='']", "", "h1"},
    {"empty[*item='']", "", ""},
    {"dev[@path='a/b']/name", "", "name"},  // '/' inside brackets does not split
    {"item[]", "", "i1,i2"},
    {"item[abc]", "", "i2"},  // plain text: letter case counts
    {"item[@v='abc']", "", "i1"},
    {"SYSTEM[@key='0000'][@id='second']", "", "first,second"},  // only the first predicate
    {"SYSTEM[@key='0000']junk", "", "first,second"},
    {"system]x[", "", ""},  // no bracket pair: a plain name
    {".", "", "root"},
    {"..", "", ""},
    {"../system", "", ""},
    {"system/..", "", "root,root,root"},  // once per child reached
    {"holder/item/../..", "", "root"},
    {"/system", "", ""},  // an empty first step
    {"nosuch", "", ""},
    {"structure[$it's='v']", "", "s0"},  // quotes in names stay data
    {"structure[$label=\"O'Brien\"]", "", "s0"},
    {"structure[@type='0' @type='1']", "", "s1"},  // a repeated condition keeps its last value
};

// The expected "-" is the default passed by the test, which keeps a missing value apart from an
// empty one.
struct GetValueCase {
    const char* path;
    const char* expected;
};

// A last step starting with "@" reads that attribute, otherwise the element's text is the value.
// Where several elements match, the first in document order counts: "tc[@#name='xyz']/@useProcFs"
// matches tc1 and tc2 and gives "1".
const GetValueCase kGetValueCases[] = {
    {"SYSTEM[@key='1111']/@id", "third"},
    {"tc[@#name='xyz']/@useProcFs", "1"},
    {"tc[@#name='nomatch']/@useProcFs", "-"},
    {"structure[@type='0']/property[@name='acpi_support']/@value", "Yes"},
    {"structure[@type='0']/property[@name='x']/@value", "-"},
    {"dev/name", "slash"},
    {"holder/item", ""},  // an empty text is not the default
    {"holder/nosuch", "-"},
    {"@e", ""},  // an attribute present with an empty value
    {"@nosuch", "-"},
    {"empty/@nosuch", "-"},
    {"dev", "dev text"},
    {"dev[@path='a/b']", "dev text"},
    {"item[@v='abc']", "ABC"},
    {"nosuch/@id", "-"},
};

class XmlQuery : public ::testing::Test {
protected:
    // Each test gets a fresh fixture and so a fresh tree; the attribute changed in one test does
    // not reach the tables in another.
    XmlObject tree{std::string(kTree)};
};

}  // namespace

TEST_F(XmlQuery, SelectTable)
{
    for (const SelectCase& c : kSelectCases) {
        // The const view selects the overload whose list type Ids accepts.
        EXPECT_EQ(Ids(std::as_const(tree).Select(c.path, c.filter)), c.expected)
            << "path " << c.path << " filter " << c.filter;
    }
}

TEST_F(XmlQuery, SelectFirstAndModifiableLinks)
{
    XmlObject* first = tree.SelectFirst("system", "@key='0000'");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAttribute("id"), "first");
    // The pointer leads to the element in the tree itself, so the next query sees the new key and
    // finds only the second system.
    first->SetAttribute("key", "2222");
    EXPECT_EQ(Ids(std::as_const(tree).Select("system[@key='0000']")), "second");
    EXPECT_EQ(tree.SelectFirst("nosuch"), nullptr);
    EXPECT_EQ(tree.Select("system").size(), 3u);
}

TEST_F(XmlQuery, GetValueTable)
{
    for (const GetValueCase& c : kGetValueCases)
        EXPECT_EQ(tree.GetValue(c.path, "-"), c.expected) << "path " << c.path;
}

TEST_F(XmlQuery, GetValueThroughXPath)
{
    // With the last argument true the path is evaluated as XPath from the document, so it names
    // root itself; the plain paths above start at the children of root.
    EXPECT_EQ(tree.GetValue("/root/tc[@name='xyz2']/@useProcFs", "-", true), "2");
    EXPECT_EQ(tree.GetValue("//structure[property/@value='3']/@id", "-", true), "s1");
    EXPECT_EQ(tree.GetValue("/root/nosuch/@id", "-", true), "-");
    // A path without an expression before its attribute selects no element.
    EXPECT_EQ(tree.GetValue("@id", "-", true), "-");
    EXPECT_EQ(tree.GetValue("x@id", "-", true), "-");
}

TEST(XmlMatches, ConditionForms)
{
    // There is deliberately no attribute c: a missing one acts as empty for a plain or "#" test
    // and as different for "!", and only "*" tells it from an empty one such as b.
    const XmlObject plain(std::string("<e a='Value' b=''>Text</e>"));
    struct Case {
        const char* predicate;
        bool holds;
    } cases[] = {
        {"", true},
        {"Text", true},
        {"text", false},
        {"@a='VALUE'", true},
        {"@a='VALUE' @b='x'", false},
        {"@c=''", true},
        {"@!c='x'", true},
        {"@!a='value'", false},
        {"@#a='LU'", true},
        {"@#c=''", true},
        {"@*b='ignored'", true},
        {"@*c=''", false},
        {"@a='&#86;alue'", false},  // only the listed references are decoded
        {"@a='V&amp;lue'", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain.Matches(c.predicate), c.holds) << c.predicate;
}

TEST(XmlMatches, UnreadablePredicatesFailWithTheParserError)
{
    // The child a gives the predicates below a candidate, without which they would not be read.
    const XmlObject tree(std::string("<r><a/></r>"));
    EXPECT_THROW(tree.Select("a[@x=1]"), std::runtime_error);       // unquoted value
    EXPECT_THROW(tree.Select("a[@x @y='1']"), std::runtime_error);  // a name without '='
    EXPECT_THROW(tree.Matches("@x=1"), std::runtime_error);
    try {
        tree.Select("a[@x=1]");
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("filter"), std::string::npos) << e.what();
    }
    // A predicate that meets no candidate is never read.
    EXPECT_TRUE(tree.Select("nosuch[@x=1]").empty());
}

TEST(XmlMatches, QuotedValuesStayData)
{
    // Holds both kinds of quote, markup characters and a slash, so a value that was cut, decoded
    // wrongly or split as a path would no longer match.
    const std::string tricky = "O'Brien \"<&>\" a/b";
    XmlObject tree(std::string("<r><p id='1'/><p id='2'/></r>"));
    tree.SelectFirst("p", "@id='1'")->SetAttribute("label", tricky);
    // "O" is what would remain of the other label if it ended at its apostrophe, so a wrong cut
    // would select this element.
    tree.SelectFirst("p", "@id='2'")->SetAttribute("label", "O");
    // The result already includes its surrounding quotes, so it is joined straight after "=".
    const std::string literal = QuoteQueryValue(tricky);
    EXPECT_EQ(Ids(std::as_const(tree).Select("p[@label=" + literal + "]")), "1");
    EXPECT_EQ(Ids(std::as_const(tree).Select("p", "@label=" + literal)), "1");
    EXPECT_EQ(tree.GetValue("p[@label=" + literal + "]/@id", "-"), "1");
    EXPECT_EQ(Ids(std::as_const(tree).Select("p[@label=" + QuoteQueryValue("O") + "]")), "2");
    // A closing bracket would end the predicate early, so such a value is refused with an
    // exception.
    EXPECT_THROW(QuoteQueryValue("a]b"), std::invalid_argument);
}
