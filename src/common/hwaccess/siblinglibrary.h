#pragma once
#include <functional>
#include <string>

// The sibling hardware library "kestu_dl.dll": loaded at the first call and kept for the
// process. A failed load throws std::runtime_error ("LoadLibrary kestu_dl.dll failed:
// rc=N") and is tried again at the next call. Entry points are bound at every call.

// Whether the library is held, loading it when it is not yet.
bool LoadLowLevelLibrary();

// The summaries as XML texts (copies; the library's own text is released). A missing
// entry point gives an "<error>...</error>" text naming it.
std::string dvmGetPCISummary();
std::string dvmGetPCISlotSummary();
std::string dvmGetCimLogicalDevices();
std::string dvmGetIPMISummary();

// The PCI summary lent to read (the error text when the entry point is missing) and
// released when read returns: a caller that keeps the summary in a form of its own
// spares the copy, which on a machine of tens of thousands of functions is tens of
// megabytes.
void dvmReadPCISummary(const std::function<void(const char*)>& read);

// The library's translator for the locale; 0 when it has no such entry point. Throws
// std::runtime_error "Unable to load kestu_dl.dll!!!" when the library is not held.
int dvmInitializeQvarnTranslator(const std::string& locale);
