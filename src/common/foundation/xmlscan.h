#pragma once

// The first byte at or after p that may end or complicate an attribute value as it
// stands: a quote, "<", "-", ">", "&", a byte below 0x20 (blanks and the terminating
// zero among them) or 0xFF. p lies in a zero-terminated text. Both scan 16 bytes at a
// time where the processor allows.
const char* SkipValueText(const char* p);
// The first byte at or after p that is not a blank (tab, LF, CR or space).
const char* SkipBlankText(const char* p);
