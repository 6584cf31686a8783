/*
 * Checks how typed parameters accept or refuse text, describe themselves as XML and survive a trip
 * through the streams, alone and as entries of a list. A text that is set either replaces the
 * value, falls back to the default when it is empty, or raises a FrontendError and leaves the
 * value as it was. A list filled with Add holds pointers to parameters declared in the test, so a
 * command applied to the list shows up directly in those objects. A list read from a stream
 * instead owns the entries made for it and shares them with its copies.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/booleanparameter.h"
#include "common/testframework/enumerationparameter.h"
#include "common/testframework/numericparameter.h"
#include "common/testframework/parameterlist.h"
#include "common/testframework/stringparameter.h"

namespace {

const char* const kRangeCaption = "Parameter outside acceptable range";

// Feeds a text that must be refused and returns the message for the caller to compare, while the
// common caption is checked here. If the text is accepted, a failure is recorded and the empty
// return value makes the caller's comparison fail too. An exception of another type is not caught
// and fails the test.
std::string Refusal(Parameter& p, const std::string& text)
{
    try {
        p.SetValue(text);
    } catch (const FrontendError& e) {
        EXPECT_EQ(e.caption, kRangeCaption);
        return e.text;
    }
    ADD_FAILURE() << "'" << text << "' was accepted";
    return "";
}

TEST(BooleanParameter, TakesExactlyZeroOrOne)
{
    BooleanParameter p;
    p.Define("verbose", "Verbose", "More output", true);
    p.SetValue("0");
    EXPECT_FALSE(p.GetValue());
    p.SetValue("1");
    EXPECT_TRUE(p.GetValue());
    // Going back to "0" first makes the next check count: the value has to move to the default
    // true, not just keep the earlier "1".
    p.SetValue("0");
    p.SetValue("");
    EXPECT_TRUE(p.GetValue()) << "an absent attribute gives the default";

    // "01" would survive a numeric parse and " 1" a trimming one, so these texts show that neither
    // is applied.
    for (const char* text : {"true", "yes", "01", " 1", "1 "}) {
        // False is the opposite of the default, so a refusal that fell back to the default would
        // be noticed below.
        p.SetValue("0");
        EXPECT_EQ(Refusal(p, text),
                  std::string("You entered ") + text + ", please enter either true(1) or false(0).\n");
        EXPECT_FALSE(p.GetValue()) << "a refusal keeps the value";
    }
    EXPECT_EQ(p.GetDefaultText(), "1");
    p.SetDefault(false);
    EXPECT_EQ(p.GetDefaultText(), "0");
}

TEST(StringParameter, TakesAnyTextUnchanged)
{
    StringParameter p("InputFileLocation", "Input file", "Where the list is", "cards.xml");
    EXPECT_EQ(p.GetValue(), "") << "the constructor leaves the value empty";
    p.SetValue("  a b  ");
    EXPECT_EQ(p.GetValue(), "  a b  ");
    // Empty text selects the default, so a parameter with a non-empty default cannot be set to an
    // empty value this way.
    p.SetValue("");
    EXPECT_EQ(p.GetValue(), "cards.xml");
}

TEST(EnumerationParameter, MatchesOptionNamesExactly)
{
    EnumerationParameter p;
    // The default deliberately matches none of the options added below; the last check depends on
    // that.
    p.Define("mode", "Mode", "What to verify", "none-of-them");
    p.AddOption("verifyinstalled", "Verify installed", "The card must be there");
    p.AddOption("verifynotinstalled", "Verify not installed", "The slot must be empty");
    p.SetValue("verifyinstalled");
    EXPECT_EQ(p.GetValue(), "verifyinstalled");
    // Three near misses: the name in another case, the caption in place of the name, and a mere
    // prefix of the name.
    for (const char* text : {"Verifyinstalled", "Verify installed", "verify"}) {
        EXPECT_EQ(Refusal(p, text),
                  std::string("You entered '") + text + "', please enter a value from the list instead.\n");
        EXPECT_EQ(p.GetValue(), "verifyinstalled");
    }
    p.SetValue("");
    EXPECT_EQ(p.GetValue(), "none-of-them") << "the default is never checked against the options";
}

TEST(Parameters, CatalogElementsCarryTypeAndDefault)
{
    StringParameter file("InputFileLocation", "Input file", "Where the list is", "");
    XmlObject fileXml = file.ToXml();
    EXPECT_EQ(fileXml.GetName(), "parameter");
    std::vector<std::string> names;
    for (auto it = fileXml.AttributesBegin(); it != fileXml.AttributesEnd(); ++it) {
        names.emplace_back(it->GetName());
    }
    // Comparing whole vectors fixes the order of the attributes as well as their names.
    EXPECT_EQ(names, (std::vector<std::string>{"name", "caption", "description", "type", "defaultValue"}));
    EXPECT_EQ(fileXml.GetAttribute("type"), "string");
    // The fallback "absent" tells an attribute that is present but empty from one that was left
    // out.
    EXPECT_EQ(fileXml.GetAttribute("defaultValue", "absent"), "");

    NumericParameter<int> width;
    width.Define("width", "Link width", "Lanes", 8, 1, 16);
    const XmlObject widthXml = width.ToXml();
    EXPECT_EQ(widthXml.GetAttribute("type"), "int");
    EXPECT_EQ(widthXml.GetAttribute("defaultValue"), "8");
    EXPECT_EQ(widthXml.GetAttribute("min"), "1");
    EXPECT_EQ(widthXml.GetAttribute("max"), "16");

    BooleanParameter flag("flag", "Flag", "A flag", false);
    EXPECT_EQ(flag.ToXml().GetAttribute("type"), "bool");

    EnumerationParameter choice("action", "Action", "What to do", "on");
    choice.AddOption("on", "On", "Switch on");
    choice.AddOption("off", "Off", "Switch off");
    const XmlObject choiceXml = choice.ToXml();
    EXPECT_EQ(choiceXml.GetAttribute("type"), "ENUM");
    // Options become TextItem children in the order they were added, so index 1 is "off".
    const auto items = choiceXml.ChildrenNamed("TextItem");
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[1]->GetAttribute("name"), "off");
    EXPECT_EQ(items[1]->GetAttribute("caption"), "Off");
    EXPECT_EQ(items[1]->GetAttribute("description"), "Switch off");
}

TEST(ParameterList, SetsEntriesInOrderUntilTheFirstRefusal)
{
    BooleanParameter first("First", "", "", false);
    NumericParameter<int> second;
    second.Define("second", "", "", 3, 0, 10);
    StringParameter third("third", "", "", "t");
    ParameterList list;
    list.Add(&first);
    list.Add(&second);
    list.Add(&third);

    list.SetFromCommand(XmlObject(R"(<runTest FIRST="1" Second="7" third="x"/>)"));
    EXPECT_TRUE(first.GetValue()) << "attribute names match ignoring case";
    EXPECT_EQ(second.GetValue(), 7);
    EXPECT_EQ(third.GetValue(), "x");

    // first="0" is taken, then 11 exceeds the maximum of 10 and throws, so third="y" is not
    // reached. Nothing is rolled back, and a caller that catches the error is left with a partly
    // updated list.
    EXPECT_THROW(list.SetFromCommand(XmlObject(R"(<runTest first="0" second="11" third="y"/>)")), FrontendError);
    EXPECT_FALSE(first.GetValue()) << "entries before the refusal keep their new values";
    EXPECT_EQ(third.GetValue(), "x") << "entries after it keep their old ones";

    // A missing attribute counts as empty text, so a bare command resets the entries to their
    // defaults false, 3 and "t" instead of leaving them alone.
    list.SetFromCommand(XmlObject("<runTest/>"));
    EXPECT_FALSE(first.GetValue());
    EXPECT_EQ(second.GetValue(), 3);
    EXPECT_EQ(third.GetValue(), "t");
}

TEST(ParameterList, TheSameParameterTwiceIsSetTwice)
{
    NumericParameter<int> count;
    count.Define("count", "", "", 1, 0, 5);
    ParameterList list;
    list.Add(&count);
    // Add does not filter duplicates: both entries point to the same object, which gets the same
    // text twice. With "9" the first of them already throws, as the maximum is 5.
    list.Add(&count);
    EXPECT_EQ(list.Size(), 2U);
    EXPECT_THROW(list.SetFromCommand(XmlObject(R"(<runTest count="9"/>)")), FrontendError);
    list.SetFromCommand(XmlObject(R"(<runTest count="4"/>)"));
    EXPECT_EQ(count.GetValue(), 4);
}

TEST(ParameterList, ToXmlIsANamelessElementOfTheEntries)
{
    StringParameter a("a", "", "", "");
    BooleanParameter b("b", "", "", true);
    ParameterList list;
    list.Add(&a);
    list.Add(&b);
    const XmlObject xml = list.ToXml();
    EXPECT_EQ(xml.GetName(), "");
    const auto children = xml.ChildrenNamed("parameter");
    ASSERT_EQ(children.size(), 2U);
    EXPECT_EQ(children[0]->GetAttribute("name"), "a");
    EXPECT_EQ(children[1]->GetAttribute("name"), "b");

    XmlObject test;
    test.SetName("test");
    // The nameless element stays a level of its own under "test". The parameters are therefore
    // grandchildren, which ChildrenNamed does not find, although they do appear in the written
    // text.
    test.AddChild(xml);
    EXPECT_EQ(test.ChildrenNamed("parameter").size(), 0U) << "nesting is structural";
    EXPECT_NE(test.ToString().find("<parameter"), std::string::npos);
}

TEST(ParameterList, CopiesShareTheEntries)
{
    StringParameter a("a", "", "", "");
    ParameterList list;
    list.Add(&a);
    // Copying the list copies pointers, not parameters, so setting a value through the copy
    // changes the original object.
    const ParameterList copy = list;
    // Clone returns a heap object that the caller must delete, hence the unique_ptr. The cast
    // below relies on the clone being a ParameterList.
    std::unique_ptr<Persistent> clone(list.Clone());
    copy.begin()[0]->SetValue("v");
    EXPECT_EQ(a.GetValue(), "v");
    EXPECT_TRUE(static_cast<ParameterList&>(*clone).Contains(&a));
}

// Streams the object out and into a fresh one of the same class.
template <typename T>
T RoundTrip(T& original)
{
    optstream out;
    out.WriteObject(original);
    iptstream in(out.Bytes(), StreamSource::Memory);
    T copy;
    in.ReadObject(copy);
    // Leftover bytes would mean that the reader takes fewer members than the writer puts out,
    // which comparing members alone could miss.
    EXPECT_EQ(in.BytesLeft(), 0U);
    return copy;
}

TEST(Parameters, StreamEveryMemberAndReadBackTheSame)
{
    EnumerationParameter e("mode", "Mode", "Pick one", "b");
    e.AddOption("a", "A", "first");
    e.AddOption("b", "B", "second");
    // The value differs from the default "b", so a reader that mixed up the two would be caught;
    // the number and the flag below are set up the same way.
    e.SetValue("a");
    const EnumerationParameter e2 = RoundTrip(e);
    EXPECT_EQ(e2.GetName(), "mode");
    EXPECT_EQ(e2.GetCaption(), "Mode");
    EXPECT_EQ(e2.GetDescription(), "Pick one");
    EXPECT_EQ(e2.GetValue(), "a");
    EXPECT_EQ(e2.GetDefaultText(), "b");
    ASSERT_EQ(e2.GetOptions().size(), 2U);
    EXPECT_EQ(e2.GetOptions().back().GetDescription(), "second");

    NumericParameter<int> n;
    n.Define("n", "N", "a number", -4, -10, 10);
    n.SetValue("7");
    const NumericParameter<int> n2 = RoundTrip(n);
    EXPECT_EQ(n2.GetValue(), 7);
    EXPECT_EQ(n2.GetDefaultText(), "-4");
    EXPECT_EQ(n2.GetMin(), -10);
    EXPECT_EQ(n2.GetMax(), 10);

    BooleanParameter b("b", "B", "bool", true);
    b.SetValue("0");
    const BooleanParameter b2 = RoundTrip(b);
    EXPECT_FALSE(b2.GetValue());
    EXPECT_EQ(b2.GetDefaultText(), "1");
}

TEST(ParameterList, StreamsEntriesByClassAndOwnsWhatItRead)
{
    StringParameter s("s", "S", "", "dflt");
    BooleanParameter b("b", "B", "", true);
    ParameterList list;
    list.Add(&s);
    list.Add(&b);
    optstream out;
    out.WriteObject(list);
    ParameterList read;
    {
        iptstream in(out.Bytes(), StreamSource::Memory);
        // Reading makes new entries from their class names. The stream is gone after this block,
        // so the later checks also show that the entries do not depend on it.
        in.ReadObject(read);
    }
    ParameterList copy = read;  // shares what was read; outlives nothing it needs
    ASSERT_EQ(read.Size(), 2U);
    auto it = read.begin();
    EXPECT_EQ(it[0]->GetClassName(), "StringParameter");
    EXPECT_EQ(it[0]->GetDefaultText(), "dflt");
    EXPECT_EQ(it[1]->GetClassName(), "BooleanParameter");
    // Drops this list's share of the entries; they must live on because the copy still holds them.
    read = ParameterList();
    EXPECT_EQ(copy.begin()[0]->GetName(), "s");
}

TEST(ParameterList, StreamsThatCannotBeOwnedSafelyAreRefused)
{
    // One parameter listed twice would be owned twice by the list read back.
    StringParameter s("s", "", "", "");
    ParameterList twice;
    twice.Add(&s);
    twice.Add(&s);
    optstream out;
    out.WriteObject(twice);
    iptstream in(out.Bytes(), StreamSource::Memory);
    ParameterList read;
    // Writing the list succeeds; the refusal comes when it is read back.
    EXPECT_THROW(in.ReadObject(read), std::runtime_error);

    // The integer parameter is not registered, so a stream holding one cannot be read.
    NumericParameter<int> n;
    ParameterList withNumber;
    withNumber.Add(&n);
    optstream out2;
    out2.WriteObject(withNumber);
    iptstream in2(out2.Bytes(), StreamSource::Memory);
    ParameterList unreadable;
    EXPECT_THROW(in2.ReadObject(unreadable), std::runtime_error);
}

}  // namespace
