// Feeds arbitrary operator input to the integer parameter: it is taken within its
// bounds or refused with the parameter's FrontendError, never anything else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/foundation/pmrerror.h"
#include "common/testframework/numericparameter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The first eight bytes choose the bounds, the rest is the text.
    std::int32_t bounds[2] = {0, 60};
    if (size >= sizeof bounds) {
        std::memcpy(bounds, data, sizeof bounds);
        data += sizeof bounds;
        size -= sizeof bounds;
    }
    NumericParameter<int> parameter;
    parameter.Define("value", "", "", 0, bounds[0], bounds[1]);
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        parameter.SetValue(text);
    } catch (const FrontendError&) {
        return 0;
    }
    const std::int32_t value = parameter.GetValue();
    const bool inRange = value >= bounds[0] && (bounds[0] >= bounds[1] || value <= bounds[1]);
    if (!text.empty() && !inRange) {
        std::abort();
    }
    return 0;
}
