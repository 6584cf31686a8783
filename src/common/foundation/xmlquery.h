#pragma once
#include <string>

// Helpers for building path queries from values that are not the system's own
// constants.

// value as a quoted predicate literal ('...' with entity references), so that quotes,
// '>' and '&' in it cannot end the condition early. A value holding ']' cannot be
// quoted (it would end the predicate) and throws std::invalid_argument.
std::string QuoteQueryValue(const std::string& value);
