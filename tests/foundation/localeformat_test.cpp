/*
 * Formats fixed UTC times and durations under several locales and compares the exact text. Each
 * case selects its locale through InitTranslator first, because the formatters take it from that
 * global state. Day and month names stay English until a message domain supplies translations,
 * which the last test does.
 */
#include "common/foundation/localeformat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "common/foundation/translator.h"
#include "scratchdir.h"

namespace {

constexpr std::int64_t kTuesday000509 = 1362441909;  // 2013-03-05 00:05:09 UTC
constexpr std::int64_t kNoon = 1362484800;           // 12:00:00
constexpr std::int64_t kAfternoon = 1362488820;      // 13:07:00

struct FormatCase {
    const char* locale;
    std::int64_t t;
    const char* timeOfDay;
    const char* shortDate;
    const char* longDate;
};

// The locale name decides the layout: fr has its own, while fr-FR gets the same one as en. In en
// midnight and noon are both written as hour 12, told apart by AM and PM.
const FormatCase kCases[] = {
    {"en", kTuesday000509, "12:05:09 AM", "3/5/2013", "Tuesday, March 05, 2013"},
    {"en", kNoon, "12:00:00 PM", "3/5/2013", "Tuesday, March 05, 2013"},
    {"fr-FR", kAfternoon, "1:07:00 PM", "3/5/2013", "Tuesday, March 05, 2013"},
    {"fr", kTuesday000509, "00:05:09", "05/03/2013", "Tuesday 5 March 2013"},
    {"it", kAfternoon, "13.07.00", "05/03/2013", "Tuesday 5 March 2013"},
    {"de", kAfternoon, "13:07:00", "05.03.2013", "Tuesday, 5. March 2013"},
    {"es", kAfternoon, "01:07:00 p.m.", "05/03/2013", "Tuesday, 05 de March de 2013"},
    {"es", kTuesday000509, "12:05:09 a.m.", "05/03/2013", "Tuesday, 05 de March de 2013"},
    {"ja", kTuesday000509, "0:05:09", "2013/03/05",
     "2013\xE5\xB9\xB4"
     "3\xE6\x9C\x88"
     "5\xE6\x97\xA5"},
    {"zh", kAfternoon, "13:07:00", "2013/3/5",
     "2013\xE5\xB9\xB4"
     "3\xE6\x9C\x88"
     "5\xE6\x97\xA5"},
};

class LocaleFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts are in UTC, so the zone of the machine must not count; tzset makes
        // the C library take up the new value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

}  // namespace

TEST_F(LocaleFormat, DatesAndTimesByLocale)
{
    for (const FormatCase& c : kCases) {
        ASSERT_TRUE(InitTranslator(c.locale));
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(FormatTimeOfDay(c.t), c.timeOfDay);
        EXPECT_EQ(FormatShortDate(c.t), c.shortDate);
        EXPECT_EQ(FormatLongDate(c.t), c.longDate);
        EXPECT_EQ(FormatShortDateTime(c.t), std::string(c.shortDate) + " " + c.timeOfDay);
        EXPECT_EQ(FormatLongDateTime(c.t), std::string(c.longDate) + " " + c.timeOfDay);
    }
}

TEST_F(LocaleFormat, Durations)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Locales differ in separator and in padding
    // the hour with a blank, a zero or nothing. Hours run past 24, so 45 * 3600 gives 45:00:00.
    struct {
        const char* locale;
        std::uint32_t seconds;
        const char* expected;
    } cases[] = {
        {"en", 3725, " 1:02:05"}, {"en", 45 * 3600, "45:00:00"}, {"fr", 3725, "01:02:05"}, {"de", 59, "00:00:59"},
        {"es", 3600, "01:00:00"}, {"it", 3725, "1.02.05"},       {"ja", 3725, "1:02:05"},  {"zh", 0, "0:00:00"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(InitTranslator(c.locale));
        EXPECT_EQ(FormatDurationHMS(c.seconds), c.expected) << c.locale;
    }
    ASSERT_TRUE(InitTranslator("en"));
    // The argument is in seconds, so this is half a millisecond. Below one second the result is in
    // milliseconds; from there on the fraction is dropped, as 3725.9 shows.
    EXPECT_EQ(FormatDuration(0.0005), "< 1 ms");
    EXPECT_EQ(FormatDuration(0.25), "250 ms");
    EXPECT_EQ(FormatDuration(3725.9), " 1:02:05");
    EXPECT_EQ(FormatDuration(1e12), FormatDurationHMS(4294967295u));  // clamped, not wrapped
}

TEST_F(LocaleFormat, NamesComeFromTheCatalog)
{
    ASSERT_TRUE(InitTranslator("de"));
    {
        // The directory is needed only while loading; the names are still found after the block
        // has ended.
        const InDirectory catalogs(FoundationFixture("translation"));
        LoadMessageDomain("qrn");
    }
    EXPECT_EQ(FormatLongDate(kTuesday000509), "Dienstag, 5. M\xC3\xA4rz 2013");
    EXPECT_EQ(FormatDuration(0.0001), "< 1 Millisek.");
}
