#pragma once
#include <string>

// Letter case of ASCII only: every other byte, those above 127 included, stays.
char toUpperAscii(char c);
char toLowerAscii(char c);

// A caption as an XML attribute name: its first character in lower case, blanks dropped
// and the character after a run of them in upper case ("Resilient Memory Info" gives
// resilientMemoryInfo); everything else unchanged.
std::string makeAttributeName(std::string caption);
