/*
 * Builds the refusal error without throwing it; callers write the throw.
 */
#include "common/testframework/parametererror.h"

FrontendError ParameterRangeError(const std::string& text)
{
    return FrontendError("Parameter outside acceptable range", text);
}
