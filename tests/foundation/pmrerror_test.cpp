/*
 * Checks the XML that errors and warnings turn into: element name, attribute order, text, child
 * elements and the time format. Most tests build an error, call ToXml and compare the parts, while
 * some go through ToString, the output operator or WriteError and parse the result again. Captions
 * pass through the translator and times through the local time zone, both process-wide state, so
 * tests that depend on them set them first.
 */
#include "common/foundation/pmrerror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"

namespace {

// Joins the names in iteration order with a space after each, so one comparison checks presence,
// order and the absence of extras. The expected strings therefore end in a space.
std::string AttributeNames(const XmlObject& e)
{
    std::string names;
    for (auto a = e.AttributesBegin(); a != e.AttributesEnd(); ++a)
        names += std::string(a->GetName()) + " ";
    return names;
}

// Used with regex_match, which must cover the whole text, so a trailing newline as ctime leaves it
// would fail.
const std::regex kTimeForm("[A-Z][a-z]{2} [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");

}  // namespace

TEST(PmrErrorXml, PlainErrorForm)
{
    ASSERT_TRUE(InitTranslator("en"));  // no catalog of an earlier test in this process translates
    const PmrError error("Device not found");
    const XmlObject x = error.ToXml();
    EXPECT_EQ(x.GetName(), "error");
    EXPECT_EQ(AttributeNames(x), "caption time errorCode ");
    EXPECT_EQ(x.GetAttribute("caption"), "Device not found");
    EXPECT_EQ(x.GetAttribute("errorCode"), "000000");
    EXPECT_TRUE(std::regex_match(x.GetAttribute("time"), kTimeForm)) << x.GetAttribute("time");
    EXPECT_EQ(x.GetText(), "");
    EXPECT_EQ(x.ChildrenBegin(), x.ChildrenEnd());
    EXPECT_EQ(error.GetKind(), "error");
}

TEST(PmrErrorXml, FullErrorFormKeepsItsOrder)
{
    PmrError error("Bus failed", "bus 3 <dead>", "12345");
    error.SetErrorCode("210001");
    error.SetRepairAction("Reseat the card");
    const XmlObject x = error.ToXml();
    EXPECT_EQ(AttributeNames(x), "caption time errorCode Seed ");
    EXPECT_EQ(x.GetAttribute("Seed"), "12345");
    EXPECT_EQ(x.GetAttribute("errorCode"), "210001");
    EXPECT_EQ(x.GetText(), "bus 3 <dead>");
    ASSERT_EQ(std::distance(x.ChildrenBegin(), x.ChildrenEnd()), 1);
    EXPECT_EQ(x.ChildrenBegin()->GetName(), "repairAction");
    EXPECT_EQ(x.ChildrenBegin()->GetText(), "Reseat the card");

    // An empty code drops the attribute altogether, unlike the default "000000", which is written
    // out.
    error.SetErrorCode("");
    EXPECT_EQ(AttributeNames(error.ToXml()), "caption time Seed ");
    // Written and read back through the text form.
    const XmlObject back(error.ToString());
    EXPECT_EQ(back.GetText(), "bus 3 <dead>  ");  // and the indentation of the child
    EXPECT_EQ(back.GetValue("repairAction"), "Reseat the card");
}

TEST(PmrErrorXml, WarningForm)
{
    EXPECT_EQ(PmrWarning("IrtNotFound").ToString(),
              XmlObject(std::string("<warning caption='IrtNotFound'/>")).ToString());
    const XmlObject x = PmrWarning("c", "details").ToXml();
    EXPECT_EQ(AttributeNames(x), "caption ");
    EXPECT_EQ(x.GetText(), "details");
}

TEST(PmrErrorXml, VirtualFormsAndStreamOutput)
{
    const FrontendError frontend("Parameter outside acceptable range", "x");
    // Going through the base reference shows that ToXml is virtual: the element is still "error".
    const PmrWarning& asWarning = frontend;
    EXPECT_EQ(asWarning.ToXml().GetName(), "error");
    EXPECT_EQ(frontend.seed, "");
    std::ostringstream out;
    out << asWarning;
    EXPECT_EQ(out.str(), XmlObject(out.str()).ToString());
    EXPECT_NE(out.str().find("caption=\"Parameter outside acceptable range\""), std::string::npos);
    EXPECT_EQ(XmlObject(WriteError(frontend)).GetAttribute("caption"), "Parameter outside acceptable range");
    try {
        throw FrontendError("bad");
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, "bad");
        EXPECT_EQ(e.errorCode, "000000");
    }
}

TEST(PmrErrorXml, TimeIsTheCtimeFormWithAZeroPaddedDay)
{
    // The expected texts are in UTC, so the zone must be set before formatting; it stays set for
    // later tests in this process.
    setenv("TZ", "UTC", 1);
    tzset();
    // 315532800 is the start of 1980 in UTC; the remaining 93835 seconds are one day, 2 hours, 3
    // minutes and 55 seconds.
    EXPECT_EQ(ErrorTimeText(315626635), "Wed Jan 02 02:03:55 1980");
    EXPECT_EQ(ErrorTimeText(1362484800), "Tue Mar 05 12:00:00 2013");
}

TEST(PmrErrorXml, CaptionFollowsTheApostropheRule)
{
    ASSERT_TRUE(InitTranslator("en"));
    const XmlObject x = PmrError("Can't read", "it's text").ToXml();
    EXPECT_EQ(x.GetAttribute("caption"), "Can`t read");
    EXPECT_EQ(x.GetText(), "it's text");
}
