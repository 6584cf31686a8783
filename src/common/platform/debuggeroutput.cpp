/*
 * Writes and flushes at once; a null text is ignored.
 */
#include "common/platform/debuggeroutput.h"

#include <cstdio>

void DebuggerOutput(const char* text)
{
    if (text) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}
