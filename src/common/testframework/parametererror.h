#pragma once
#include <string>

#include "common/foundation/pmrerror.h"

// The one error a parameter refusal raises; the text says what was wrong with the input.
FrontendError ParameterRangeError(const std::string& text);
