#pragma once
// The scan of the parser's longest plain runs, the blanks that indent a document, 16
// bytes at a time where the processor allows. Inline: a run is a few dozen bytes at
// most, so a call would cost more than the scan. (Names and values are shorter still: a
// byte loop beats the setting up of a wide scan for them.)
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xmlscan {

#if defined(__SSE2__)

inline unsigned NonBlanksIn(__m128i block)
{
    const auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
    const __m128i blanks = _mm_or_si128(_mm_or_si128(is(' '), is('\n')), _mm_or_si128(is('\t'), is('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(blanks)) ^ 0xFFFFu;
}

// The first byte at or after p whose bit the mask of its block has. Aligned loads never
// cross a page, and the block holding the terminating zero (which the mask marks) ends
// the scan; the bytes read around the text's ends are masked off or never
// reached, so the address checker, which would see a read past the text, is not asked.
template <unsigned (*Mask)(__m128i)>
__attribute__((no_sanitize("address"))) inline const char* FirstMarked(const char* p)
{
    const auto offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
    const char* block = p - offset;
    unsigned marked = Mask(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >> offset << offset;
    while (marked == 0) {
        block += 16;
        marked = Mask(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
    }
    return block + __builtin_ctz(marked);
}

#endif

}  // namespace xmlscan

// The first byte at or after p that is not a blank (tab, LF, CR or space).
inline const char* SkipBlankText(const char* p)
{
#if defined(__SSE2__)
    return xmlscan::FirstMarked<xmlscan::NonBlanksIn>(p);
#else
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')
        ++p;
    return p;
#endif
}
