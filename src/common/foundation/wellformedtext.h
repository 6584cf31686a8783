#pragma once
#include <string>

// text as XML 1.0 can carry it: every byte sequence that is not UTF-8, and every
// character XML does not allow (control characters other than tab, line feed and
// carriage return, U+FFFE, U+FFFF), replaced by U+FFFD. Answers echo texts from
// commands and from the hardware, which may hold any bytes; an answer its host cannot
// parse would be lost whole.
std::string WellFormedXmlText(std::string text);
