#pragma once
#include <cstdint>
#include <string>

// Durations, times of day and dates in the conventions of the selected locale
// (fr, it, de, es, ja, zh; every other locale takes the English forms). Times are
// seconds since 1970 shown in local time; 0 means now. A time the C library cannot
// convert gives "".
std::string FormatDuration(double seconds);
std::string FormatDurationHMS(std::uint32_t seconds);
std::string FormatTimeOfDay(std::int64_t t = 0);
std::string FormatShortDate(std::int64_t t = 0);
std::string FormatLongDate(std::int64_t t = 0);
std::string FormatShortDateTime(std::int64_t t = 0);
std::string FormatLongDateTime(std::int64_t t = 0);
