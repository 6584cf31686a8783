/*
 * Writes the debug log to standard error and, when a sink is set, formats the same message again
 * for it. The switch and the sink are atomics, so they can be changed while other threads log.
 * HexDump makes a separate LogMessage call for each byte, so messages of other threads can fall
 * between its bytes.
 */
#include "common/foundation/debuglog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "common/foundation/textutil.h"

namespace {

std::atomic<bool> debugEnabled{false};
std::atomic<DebuggerOutputSink> debuggerOutput{nullptr};

}  // namespace

void SetDebugEnabled(int flag)
{
    debugEnabled = flag != 0;
}

bool IsDebugEnabled()
{
    return debugEnabled;
}

bool ExchangeDebugEnabled(int flag)
{
    return debugEnabled.exchange(flag != 0);
}

void SetDebuggerOutput(DebuggerOutputSink sink)
{
    debuggerOutput = sink;
}

int LogMessage(const char* format, ...)
{
    if (!debugEnabled)
        return 0;
    va_list args;
    va_start(args, format);
    va_list copy;
    // vfprintf uses up args, so the sink's formatting needs a copy taken beforehand.
    va_copy(copy, args);
    const int written = std::vfprintf(stderr, format, args);
    std::fflush(stderr);
    va_end(args);
    // Read once into a local, so clearing the sink meanwhile cannot turn the call into one through
    // null.
    if (const DebuggerOutputSink sink = debuggerOutput)
        sink(FormatStringV(format, copy).c_str());
    va_end(copy);
    return written;
}

int WaitForKeyIfDebug()
{
    return debugEnabled ? std::getchar() : 0;
}

void HexDump(const void* bytes, std::size_t count, std::size_t bytesPerLine)
{
    if (!debugEnabled)
        return;
    const auto* data = static_cast<const unsigned char*>(bytes);
    const std::size_t perLine = bytesPerLine == 0 ? 1 : bytesPerLine;
    for (std::size_t i = 0; i < count; ++i) {
        LogMessage("%02x ", data[i]);
        // With 4 bytes and 2 per line, breaks follow bytes 2 and 4, and the closing "\n" then
        // leaves an empty line.
        if ((i + 1) % perLine == 0)
            LogMessage("\n");
    }
    LogMessage("\n");
}
