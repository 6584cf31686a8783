#pragma once
#include <string>

#include "common/foundation/textutil.h"  // toUpperAscii, toLowerAscii

// A caption as an XML attribute name: its first character in lower case, blanks dropped
// and the character after a run of them in upper case ("Resilient Memory Info" gives
// resilientMemoryInfo); everything else unchanged.
std::string makeAttributeName(std::string caption);
