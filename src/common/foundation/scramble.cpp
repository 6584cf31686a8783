/*
 * Scramble and Descramble walk a zero-terminated text in place with the same KeyByte sequence, so
 * the second undoes the first as long as no scrambled byte is zero. CanScramble checks that
 * beforehand on the plain text.
 */
#include "common/foundation/scramble.h"

#include <cstddef>

// The deployment's scrambling key. Files scrambled under another key cannot be read.
const char kScrambleKey[] = "Vq7#Lm2$Xr9!Tz4@Pw8%Hc1^Nd6&Jb3*Gf5(Ks0)Ey-Ua_Io+Rp=Ct[Wh]Zs{Mg}Ok~";

namespace {

constexpr std::size_t kKeyLength = 67;
static_assert(sizeof(kScrambleKey) == kKeyLength + 1, "the key has 67 characters");

unsigned char KeyByte(std::size_t position)
{
    return static_cast<unsigned char>(kScrambleKey[position % kKeyLength]);
}

}  // namespace

void Scramble(char* text)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) + KeyByte(i));
}

void Descramble(char* text)
{
    for (std::size_t i = 0; text[i] != '\0'; ++i)
        text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) - KeyByte(i));
}

bool CanScramble(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A byte that sums to 256 with its key byte, such as 191 with 65, would be stored as 0 and
        // end the text early.
        const unsigned stored = (static_cast<unsigned char>(text[i]) + KeyByte(i)) & 0xFFu;
        if (text[i] == '\0' || stored == 0)
            return false;
    }
    return true;
}
