#include "common/platform/errortext.h"

#include <cerrno>
#include <cstring>

std::string GetLastErrorText()
{
    return ErrorText(errno);
}

std::string ErrorText(int code)
{
    char buffer[256] = {};
    // GNU strerror_r: the message may be a static text instead of the buffer.
    return strerror_r(code, buffer, sizeof buffer);
}
