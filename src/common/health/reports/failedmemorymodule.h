#pragma once
#include <cstdint>

// Where the event log places a failed memory module.
struct MemoryModuleLocation {
    std::int32_t slot = 0;
    std::int32_t module = 0;
    // 1 once the log was asked for, 0 when the health driver was not there to ask.
    std::int32_t logSearched = 0;
};

// Reads the event log afresh and looks for a corrected main-memory error whose
// severity is Failed or Caution; true at the first one that names a module (or both
// -1). The location keeps the module and slot of the last such record looked at, also
// when the answer is false.
bool findFailedMemoryModule(MemoryModuleLocation& location);
