#pragma once
#include <cstddef>

#include "common/foundation/export.h"

// The framework allocator: the C runtime heap that host and component share. Replies
// handed to the host are allocated here so the host may release them with PmrFree.
// The library does not replace operator new/delete: a shared library that did so on
// Linux would take over the allocator of the whole host process.
PMR_EXPORT void* PmrAlloc(std::size_t size);
PMR_EXPORT void PmrFree(void* block);
