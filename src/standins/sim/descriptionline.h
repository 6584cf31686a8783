#pragma once
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "standins/linux/hardwareaccess.h"
#include "standins/sim/descriptionbudget.h"

// A machine description that cannot be used; the text names the file and line.
class MachineFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One line of a machine description, split into words.
struct DescriptionLine {
    std::string file;
    int number = 0;
    std::string raw;                      // the line as written, without its line end
    std::string text;                     // after Tokenize: comment removed, trimmed
    std::vector<std::string> words;       // after Tokenize: blank-separated; "..." keeps blanks, no escapes
    DescriptionBudget* budget = nullptr;  // what the line's words and makings are charged to; none: unbounded

    // Fills text and words; fails on an unterminated quote. Dump lines stay raw.
    void Tokenize();
    // Whether the raw line is a block's "end" (blanks and a comment around it allowed),
    // told without tokenizing: the lines of an inline dump stay raw.
    bool IsEnd() const;

    // Charges bytes the line is about to make to its budget (fails when they pass it), or
    // gives back bytes charged before.
    void Charge(std::size_t bytes) const;
    void Refund(std::size_t bytes) const;

    // Throws MachineFormatError "file:line: message".
    [[noreturn]] void Fail(const std::string& message) const;
    // Fails unless the line has between min and max words.
    void ExpectWords(std::size_t min, std::size_t max) const;

    // Word i as a number: decimal, or hexadecimal with 0x; fails above `limit`.
    uint64_t Number(std::size_t i, uint64_t limit = UINT64_MAX) const;
    // Word i as a byte written as two hexadecimal digits, as lspci shows them.
    uint8_t HexByte(std::size_t i) const;
    // The words from `first` on as hexadecimal bytes.
    std::vector<uint8_t> HexBytes(std::size_t first) const;
    // Word i as a PCI address [DDDD:]BB:DD.F. Otherwise fails with the quoted word after
    // `refusal`, or without one as "'WORD' is not a PCI address [DDDD:]BB:DD.F".
    PciAddress Address(std::size_t i, const char* refusal = nullptr) const;
};

// A word of a description as error texts show it: in quotes, at most its first 16
// bytes, each byte other than printable ASCII as "?", "..." when cut. An error never
// carries more of what a file holds than that.
std::string QuoteWord(const std::string& word);

// Refuses a text that is not a text description: a NUL or another control byte
// other than tab, carriage return and line feed (a binary file). Quotes nothing.
void ExpectDescriptionText(const std::string& file, const std::string& content);

// The text without leading and trailing blanks and carriage returns.
std::string TrimBlanks(std::string_view text);

// Calls each(line) for the raw lines of a text in turn, numbered from 1, through one
// line reused (a dump file is read without holding its lines); more than kMaxLines fail.
inline constexpr int kMaxLines = 1000000;
void ForEachLine(const std::string& file, const std::string& content,
                 const std::function<void(const DescriptionLine&)>& each);
// The raw lines of a text, by the same rule.
std::vector<DescriptionLine> SplitLines(const std::string& file, const std::string& content);
