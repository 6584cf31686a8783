#pragma once
#include <string>

// ASCII letters folded to lower case; every other byte as it stands.
std::string AsciiLower(std::string text);
