#pragma once
#include <string>

// Code-page conversion over iconv. Wide texts are UTF-16. Every conversion gives ""
// when the input cannot be converted.
constexpr unsigned kCodePageAnsi = 0;        // the system's ANSI code page (Windows-1252 here)
constexpr unsigned kCodePageShiftJis = 932;  // Japanese
constexpr unsigned kCodePageUtf8 = 65001;

std::string WideToMultiByte(const std::u16string& text, unsigned codePage);
std::u16string MultiByteToWide(const std::string& text, unsigned codePage);
std::string WideToUtf8(const std::u16string& text);
std::string Utf8ToShiftJis(const std::string& text);
std::string ShiftJisToUtf8(const std::string& text);
// From code page 932 when the locale is "ja", else from the ANSI code page, to UTF-8.
std::string LocaleTextToUtf8(const std::string& text);
