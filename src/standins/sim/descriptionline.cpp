/*
 * Cuts description text into numbered lines and reads words, numbers and PCI addresses from them.
 * ForEachLine hands out raw lines and SplitLines keeps copies of them; Tokenize then fills the
 * words that Number, HexByte, Address and ExpectWords depend on, so it has to run first. IsEnd
 * works on the raw line instead. A refused word goes through Fail, which puts the file and line
 * number before the message.
 */
#include "standins/sim/descriptionline.h"

#include <cctype>

#include "common/foundation/textutil.h"
#include "standins/sim/lspcidump.h"

namespace {

bool IsLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// What a word costs held: the string, and its text when too long to sit inside it.
std::size_t WordCost(const std::string& word)
{
    // With a 32-byte std::string, a word of 15 characters is charged 32 bytes and one of 20 is
    // charged 32 + 21 = 53, the extra one being the closing NUL.
    return sizeof(std::string) + (word.size() < sizeof(std::string) / 2 ? 0 : word.size() + 1);
}

}  // namespace

std::string QuoteWord(const std::string& word)
{
    constexpr std::size_t kShown = 16;
    std::string quoted = "'";
    for (std::size_t i = 0; i < word.size() && i < kShown; ++i) {
        const auto c = static_cast<unsigned char>(word[i]);
        quoted += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return quoted + (word.size() > kShown ? "...'" : "'");
}

void ExpectDescriptionText(const std::string& file, const std::string& content)
{
    int line = 1;
    for (char c : content) {
        const auto byte = static_cast<unsigned char>(c);
        // The line feed has to be tested first: it is below 0x20 and would otherwise be refused.
        // Bytes from 0x80 up pass, so UTF-8 text is accepted.
        if (byte == '\n')
            ++line;
        else if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte == 0x7F)
            throw MachineFormatError(file + ":" + std::to_string(line) + ": not a machine description (not text)");
    }
}

std::string TrimBlanks(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsLineBlank(text[begin]))
        ++begin;
    while (end > begin && IsLineBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Walks raw once with two flags: inWord says a word has begun, quoted that a quote is open. Quoted
// text joins the characters around it, so the line a "b c"d # x gives two words, a and b cd. A
// second call charges the words again.
void DescriptionLine::Tokenize()
{
    DescriptionLine& line = *this;
    line.words.clear();
    std::string word;
    bool inWord = false, quoted = false;
    std::size_t i = 0;
    for (; i < raw.size(); ++i) {
        char c = raw[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == '#')
            break;
        if (c == '"') {
            // Setting inWord here makes a bare "" count as an empty word, which callers that need
            // a name must refuse themselves.
            quoted = inWord = true;
        } else if (IsLineBlank(c)) {
            if (inWord) {
                Charge(WordCost(word));
                line.words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        line.Fail("unterminated quote");
    if (inWord) {
        Charge(WordCost(word));
        line.words.push_back(word);
    }
    line.text = TrimBlanks(raw.substr(0, i));
}

void DescriptionLine::Charge(std::size_t bytes) const
{
    if (budget != nullptr)
        budget->Charge(*this, bytes);
}

void DescriptionLine::Refund(std::size_t bytes) const
{
    if (budget != nullptr)
        budget->Refund(bytes);
}

bool DescriptionLine::IsEnd() const
{
    return TrimBlanks(std::string_view(raw).substr(0, raw.find('#'))) == "end";
}

void DescriptionLine::Fail(const std::string& message) const
{
    throw MachineFormatError(file + ":" + std::to_string(number) + ": " + message);
}

void DescriptionLine::ExpectWords(std::size_t min, std::size_t max) const
{
    // The keyword counts as a word but not as an argument: ExpectWords(2, 3) reports "takes 1 to 2
    // arguments".
    if (words.size() < min || words.size() > max)
        Fail(QuoteWord(words.empty() ? std::string() : words[0]) + " takes " +
             (min == max ? std::to_string(min - 1) : std::to_string(min - 1) + " to " + std::to_string(max - 1)) +
             " arguments");
}

uint64_t DescriptionLine::Number(std::size_t i, uint64_t limit) const
{
    const std::string& w = words.at(i);
    // A bare 0x is not taken as hexadecimal and fails as decimal at the x.
    bool hex = w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X');
    std::size_t start = hex ? 2 : 0;
    if (w.size() == start)
        Fail(QuoteWord(w) + " is not a number");
    uint64_t value = 0;
    for (std::size_t k = start; k < w.size(); ++k) {
        int digit = hex ? HexDigitValue(w[k]) : (std::isdigit(static_cast<unsigned char>(w[k])) ? w[k] - '0' : -1);
        uint64_t base = hex ? 16 : 10;
        if (digit < 0)
            Fail(QuoteWord(w) + " is not a number");
        // Tests before multiplying, because value * base + digit would wrap silently. For
        // 18446744073709551616 the last step has value 1844674407370955161 and digit 6, whose
        // bound is 1844674407370955160, so it fails; with digit 5 it still fits.
        if (value > (UINT64_MAX - static_cast<uint64_t>(digit)) / base)
            Fail(QuoteWord(w) + " is too large");
        value = value * base + static_cast<uint64_t>(digit);
    }
    if (value > limit)
        Fail(QuoteWord(w) + " is above " + std::to_string(limit));
    return value;
}

uint8_t DescriptionLine::HexByte(std::size_t i) const
{
    const std::string& w = words.at(i);
    if (w.size() != 2 || HexDigitValue(w[0]) < 0 || HexDigitValue(w[1]) < 0)
        Fail(QuoteWord(w) + " is not a hexadecimal byte");
    return static_cast<uint8_t>(HexDigitValue(w[0]) * 16 + HexDigitValue(w[1]));
}

std::vector<uint8_t> DescriptionLine::HexBytes(std::size_t first) const
{
    std::vector<uint8_t> bytes;
    for (std::size_t i = first; i < words.size(); ++i)
        bytes.push_back(HexByte(i));
    return bytes;
}

void ForEachLine(const std::string& file, const std::string& content,
                 const std::function<void(const DescriptionLine&)>& each)
{
    DescriptionLine line;
    line.file = file;
    std::size_t start = 0;
    while (start < content.size()) {
        // A line costs far more held than written (an empty one some 150 bytes).
        if (line.number == kMaxLines)
            throw MachineFormatError(file + ":" + std::to_string(line.number + 1) + ": more than " +
                                     std::to_string(kMaxLines) + " lines");
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        ++line.number;
        line.raw.assign(content, start, end - start);
        if (!line.raw.empty() && line.raw.back() == '\r')
            line.raw.pop_back();
        // The same object is refilled for the next line, so a callback that wants to keep a line
        // must copy it, as SplitLines does.
        each(line);
        // Steps over the line feed. Content ending in one yields no extra empty line, since start
        // then equals the size.
        start = end + 1;
    }
}

std::vector<DescriptionLine> SplitLines(const std::string& file, const std::string& content)
{
    std::vector<DescriptionLine> lines;
    ForEachLine(file, content, [&lines](const DescriptionLine& line) { lines.push_back(line); });
    return lines;
}

PciAddress DescriptionLine::Address(std::size_t i, const char* refusal) const
{
    PciAddress at;
    const std::string& w = words.at(i);
    if (!ParsePciAddress(w, at))
        Fail(refusal != nullptr ? refusal + QuoteWord(w) : QuoteWord(w) + " is not a PCI address [DDDD:]BB:DD.F");
    return at;
}
