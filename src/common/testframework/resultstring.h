#pragma once

// A copy of the text, terminator included, in a block of the framework allocator
// (PmrAlloc), as handed to the host; null for a null text or when memory runs out.
char* DuplicateResultString(const char* text);
