#pragma once
#include <cstdint>
#include <string>

// Strict number parsing over strtol/strtoul/strtod. Every failure is logged with
// LogMessage("%s\n", message) and thrown as a standard exception:
//  parselong:  "" -> std::invalid_argument("parselong string to parse has size 0");
//              not wholly consumed -> std::invalid_argument("parselong invalid argument " + text);
//              at or below INT32_MIN -> std::underflow_error("parselong underflow argument " + text);
//              at or above INT32_MAX -> std::overflow_error("parselong overflow argument " + text).
//              The 32-bit limits hold on LP64 too; the two limit values are never returned.
//  parseulong: "" -> std::invalid_argument("parseulong string size 0");
//              not wholly consumed -> std::invalid_argument holding the text; otherwise
//              strtoul's treatment of signs, the value kept in 32 bits.
//  parsedouble: "" -> std::invalid_argument("parsedouble string size 0"); otherwise the
//              value of the longest accepted prefix (0 when none).
// base 0 selects by prefix as strtol does.
std::int32_t parselong(std::string text, int base = 10);
std::uint32_t parseulong(std::string text, int base = 10);
double parsedouble(std::string text);
