#include "common/foundation/xmlscan.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// One bit per byte of the block that may stop a value.
unsigned StopsIn(__m128i block)
{
    const auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    const __m128i marks = _mm_or_si128(_mm_or_si128(is('"'), is('\'')), _mm_or_si128(is('<'), is('-')));
    const __m128i more = _mm_or_si128(_mm_or_si128(is('>'), is('&')), _mm_or_si128(is('\xFF'), control));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(marks, more)));
}

unsigned NonBlanksIn(__m128i block)
{
    const auto is = [block](char c) { return _mm_cmpeq_epi8(block, _mm_set1_epi8(c)); };
    const __m128i blanks = _mm_or_si128(_mm_or_si128(is(' '), is('\n')), _mm_or_si128(is('\t'), is('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(blanks)) ^ 0xFFFFu;
}

// The first byte at or after p whose bit the mask of its block has. Aligned loads never
// cross a page, and the block holding the terminating zero (which every mask given here
// marks) ends the scan; the bytes read around the text's ends are masked off or never
// reached, so the address checker, which would see a read past the text, is not asked.
template <class Mask>
__attribute__((no_sanitize("address"))) const char* FirstMarked(const char* p, Mask mask)
{
    const auto offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
    const char* block = p - offset;
    unsigned marked = mask(_mm_load_si128(reinterpret_cast<const __m128i*>(block))) >> offset << offset;
    while (marked == 0) {
        block += 16;
        marked = mask(_mm_load_si128(reinterpret_cast<const __m128i*>(block)));
    }
    return block + __builtin_ctz(marked);
}

}  // namespace

const char* SkipValueText(const char* p)
{
    return FirstMarked(p, StopsIn);
}

const char* SkipBlankText(const char* p)
{
    return FirstMarked(p, NonBlanksIn);
}

#else

const char* SkipValueText(const char* p)
{
    for (;; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0xFF || c == '"' || c == '\'' || c == '<' || c == '-' || c == '>' || c == '&')
            return p;
    }
}

const char* SkipBlankText(const char* p)
{
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')
        ++p;
    return p;
}

#endif
