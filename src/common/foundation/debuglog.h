#pragma once
#include <cstddef>

// The library's one debug log, written to standard error while the process-wide debug
// switch is on (off at start). LogMessage adds nothing to the text: callers put "\n" in
// their formats. It returns the count the write to standard error reported, 0 while off.
int LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetDebugEnabled(int flag);
bool IsDebugEnabled();
// Sets the switch like SetDebugEnabled and returns its previous value.
bool ExchangeDebugEnabled(int flag);

// While the switch is on, reads one character from standard input (waiting); else 0.
int WaitForKeyIfDebug();

// Through LogMessage: each byte as "%02x ", "\n" after every bytesPerLine-th byte and one
// more "\n" at the end. bytesPerLine 0 is treated as 1.
void HexDump(const void* bytes, std::size_t count, std::size_t bytesPerLine);

// The debugger channel. On Linux debugger output is standard error, which the log has
// already written, so there is no second copy unless a sink is set (null clears it).
using DebuggerOutputSink = void (*)(const char* text);
void SetDebuggerOutput(DebuggerOutputSink sink);
