#pragma once

// Text for an attached debugger. On Linux that is standard error, written whether or
// not the debug log is switched on; the caller supplies any line end.
void DebuggerOutput(const char* text);
