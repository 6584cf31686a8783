#pragma once
#include <string>

// The additive scrambling of scrambled XML files: byte i of a text is stored as the
// byte plus kScrambleKey[i % 67], modulo 256. One key for every scrambled file.
extern const char kScrambleKey[];  // 67 printable ASCII characters

// In place, up to the terminating zero.
void Scramble(char* text);
void Descramble(char* text);

// True when every byte of text has a non-zero scrambled form, so that the scrambled
// text can be read back up to its first zero byte.
bool CanScramble(const std::string& text);
