/*
 * Formats durations, dates and times of day as the current locale writes them. Nothing is cached:
 * CurrentLocale is asked when a text is built, and a locale without a form of its own gets the US
 * English one. Names and units go through Translate. A time of 0 means the present, and one that
 * localtime_r cannot convert gives an empty date or time.
 */
#include "common/foundation/localeformat.h"

#include <ctime>

#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"

namespace {

enum class Loc { Fr, It, De, Es, Ja, Zh, Other };

// Compares the whole string, so a value such as "de_AT" would count as Other.
Loc CurrentLocale()
{
    const std::string l = GetLocale();
    if (l == "fr")
        return Loc::Fr;
    if (l == "it")
        return Loc::It;
    if (l == "de")
        return Loc::De;
    if (l == "es")
        return Loc::Es;
    if (l == "ja")
        return Loc::Ja;
    if (l == "zh")
        return Loc::Zh;
    return Loc::Other;
}

std::int64_t ResolveNow(std::int64_t t)
{
    return t != 0 ? t : static_cast<std::int64_t>(std::time(nullptr));
}

bool LocalTime(std::int64_t t, std::tm& out)
{
    const std::time_t tt = static_cast<std::time_t>(ResolveNow(t));
    return localtime_r(&tt, &out) != nullptr;
}

// Indexed by tm_wday and tm_mon, which start at 0 for Sunday and January, so the order must stay;
// the English names are also the keys given to Translate.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// 3725 seconds give "01:02:05" in French, "1.02.05" in Italian, "1:02:05" in Japanese and "
// 1:02:05", padded with a blank, in the default form. Hours do not roll over into days: 90000
// seconds show 25 hours.
std::string FormatDurationHMS(std::uint32_t s)
{
    const unsigned h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
    switch (CurrentLocale()) {
    case Loc::Fr:
    case Loc::De:
    case Loc::Es:
        return FormatString("%02u:%02u:%02u", h, m, sec);
    case Loc::It:
        return FormatString("%u.%02u.%02u", h, m, sec);
    case Loc::Ja:
    case Loc::Zh:
        return FormatString("%u:%02u:%02u", h, m, sec);
    case Loc::Other:
        break;
    }
    return FormatString("%2u:%02u:%02u", h, m, sec);
}

// Negative values also end up as less than 1 ms. Fractions are cut, not rounded: 0.0456 gives 45
// ms and 59.9 gives 59 seconds. A NaN fails each comparison and so takes the upper clamp.
std::string FormatDuration(double seconds)
{
    if (seconds < 0.001)
        return "< 1 " + Translate("ms");
    if (seconds < 1) {
        const int ms = static_cast<int>(seconds * 1000);
        return FormatString("%d %s", ms, Translate("ms").c_str());
    }
    // Durations beyond the 32-bit range are not elapsed test times; clamp, don't wrap.
    const double whole = seconds < 4294967295.0 ? seconds : 4294967295.0;
    return FormatDurationHMS(static_cast<std::uint32_t>(whole));
}

std::string FormatTimeOfDay(std::int64_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return {};
    // Maps hour 0 to 12 and 13 to 1, while noon stays 12; hours from 12 on count as afternoon.
    const int h12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    const bool pm = tm.tm_hour > 11;
    switch (CurrentLocale()) {
    case Loc::Fr:
    case Loc::De:
        return FormatString("%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    case Loc::It:
        return FormatString("%d.%02d.%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    case Loc::Es:
        return FormatString("%02d:%02d:%02d%s", h12, tm.tm_min, tm.tm_sec, pm ? " p.m." : " a.m.");
    case Loc::Ja:
    case Loc::Zh:
        return FormatString("%d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    case Loc::Other:
        break;
    }
    return FormatString("%d:%02d:%02d%s", h12, tm.tm_min, tm.tm_sec, pm ? " PM" : " AM");
}

std::string FormatShortDate(std::int64_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return {};
    const int d = tm.tm_mday, m = tm.tm_mon + 1, y = tm.tm_year + 1900;
    switch (CurrentLocale()) {
    case Loc::Fr:
    case Loc::It:
    case Loc::Es:
        return FormatString("%02d/%02d/%04d", d, m, y);
    case Loc::De:
        return FormatString("%02d.%02d.%04d", d, m, y);
    case Loc::Ja:
        return FormatString("%04d/%02d/%02d", y, m, d);
    case Loc::Zh:
        return FormatString("%04d/%d/%d", y, m, d);
    case Loc::Other:
        break;
    }
    return FormatString("%d/%d/%04d", m, d, y);
}

std::string FormatLongDate(std::int64_t t)
{
    std::tm tm{};
    if (!LocalTime(t, tm))
        return {};
    const int d = tm.tm_mday, m = tm.tm_mon + 1, y = tm.tm_year + 1900;
    const std::string w = Translate(kWeekdays[tm.tm_wday]);
    const std::string n = Translate(kMonths[tm.tm_mon]);
    switch (CurrentLocale()) {
    case Loc::Fr:
    case Loc::It:
        return FormatString("%s %d %s %04d", w.c_str(), d, n.c_str(), y);
    case Loc::De:
        return FormatString("%s, %d. %s %04d", w.c_str(), d, n.c_str(), y);
    case Loc::Es:
        return FormatString("%s, %02d de %s de %04d", w.c_str(), d, n.c_str(), y);
    case Loc::Ja:
    case Loc::Zh:
        // This form uses neither the weekday nor the month name, only the numbers.
        return FormatString("%04d\xE5\xB9\xB4%d\xE6\x9C\x88%d\xE6\x97\xA5", y, m, d);
    case Loc::Other:
        break;
    }
    return FormatString("%s, %s %02d, %04d", w.c_str(), n.c_str(), d, y);
}

std::string FormatShortDateTime(std::int64_t t)
{
    // The present is resolved once for both parts. With two clock readings around midnight, the
    // date of one day could be joined to the time of the next.
    const std::int64_t now = ResolveNow(t);
    return FormatShortDate(now) + " " + FormatTimeOfDay(now);
}

std::string FormatLongDateTime(std::int64_t t)
{
    const std::int64_t now = ResolveNow(t);
    return FormatLongDate(now) + " " + FormatTimeOfDay(now);
}
