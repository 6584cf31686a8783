#include "pci/compactelementtext.h"

#include <array>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "pci/plainelementtext.h"

namespace {

// The code: kStart and a name, then per attribute kWord, its name and its value as a
// word, or kValue, its name and the value ending in a zero byte (a value holds none),
// then kOpen or kEmpty; kEnd for an end tag. Names and words, the short values (they
// repeat: the properties' names, numbers), are indexes into the word list, seven bits a
// byte, low bits first, the last byte below 0x80.
enum : char { kStart = 1, kWord, kValue, kOpen, kEmpty, kEnd };

// Longer values are mostly unique (captions): listing them would only add an entry each.
constexpr std::size_t kLongestWord = 15;

}  // namespace

class CompactElementText::Encoder : public PlainElementReader {
public:
    Encoder(std::string& code, std::vector<std::string>& words) : code_(code), words_(words) {}

    void StartTag(std::string_view name) override
    {
        code_ += kStart;
        Word(name);
    }
    void Attribute(std::string_view name, std::string_view value) override
    {
        const bool word = value.size() <= kLongestWord;
        code_ += word ? kWord : kValue;
        Word(name);
        if (word) {
            Word(value);
            return;
        }
        code_ += value;
        code_ += '\0';
    }
    void StartTagEnd(bool empty) override { code_ += empty ? kEmpty : kOpen; }
    void EndTag() override { code_ += kEnd; }

private:
    void Word(std::string_view word)
    {
        // The same few words come back in turn (the names of every function's
        // properties): a small table by length and end bytes finds most before the hash.
        const std::size_t ends =
            word.empty() ? 0 : static_cast<unsigned char>(word.front()) * 7u + static_cast<unsigned char>(word.back());
        Recent& recent = recent_[(word.size() * 31 + ends) % recent_.size()];
        if (!recent.used || recent.word != word) {
            auto found = ids_.find(word);
            if (found == ids_.end()) {
                found = ids_.emplace(word, words_.size()).first;
                words_.emplace_back(word);
            }
            recent = {word, found->second, true};
        }
        for (std::size_t id = recent.id;; id >>= 7) {
            if (id < 0x80) {
                code_ += static_cast<char>(id);
                return;
            }
            code_ += static_cast<char>(0x80 | (id & 0x7F));
        }
    }

    std::string& code_;
    std::vector<std::string>& words_;
    struct Recent {
        std::string_view word;
        std::size_t id = 0;
        bool used = false;
    };
    std::unordered_map<std::string_view, std::size_t> ids_;  // views of the text taken
    std::array<Recent, 256> recent_{};
};

bool CompactElementText::Take(const char* text)
{
    std::string code;
    std::vector<std::string> words;
    // The sibling library's summary codes to a fifth of its text or less; room for
    // half of it at once spares the copies (and the heap the pages) of growing step by
    // step, and what is not written to is never touched.
    code.reserve(std::strlen(text) / 2);
    Encoder encoder(code, words);
    if (!ReadPlainElementText(text, encoder))
        return false;
    code_ = std::move(code);
    words_ = std::move(words);
    return true;
}

std::string_view CompactElementText::ReadValue(std::size_t& at) const
{
    const std::size_t end = code_.find('\0', at);
    if (end == std::string::npos)
        throw std::logic_error("compact element text: a value without its end");
    const std::string_view value(code_.data() + at, end - at);
    at = end + 1;
    return value;
}

std::size_t CompactElementText::ReadWordId(std::size_t& at) const
{
    std::size_t id = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(code_.at(at++));
        id |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80)
            return id;
    }
}

std::size_t CompactElementText::WriteStartTag(std::size_t at, std::string& out, bool& empty) const
{
    if (code_.at(at++) != kStart)
        throw std::logic_error("compact element text: a start tag expected");
    out += '<';
    out += words_.at(ReadWordId(at));
    while (code_.at(at) == kWord || code_.at(at) == kValue) {
        const bool word = code_.at(at++) == kWord;
        out += ' ';
        out += words_.at(ReadWordId(at));
        const std::string_view value = word ? words_.at(ReadWordId(at)) : ReadValue(at);
        // A value in single quotes may hold double ones, never the other way round.
        const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
        out += '=';
        out += quote;
        out += value;
        out += quote;
    }
    empty = code_.at(at++) == kEmpty;
    out += empty ? "/>" : ">";
    return at;
}

std::size_t CompactElementText::WriteElement(std::size_t at, std::string& out) const
{
    // End tags are written without their names: the parser closes by depth alone.
    std::size_t depth = 0;
    do {
        if (code_.at(at) == kEnd) {
            ++at;
            out += "</>";
            --depth;
            continue;
        }
        bool empty = false;
        at = WriteStartTag(at, out, empty);
        if (!empty)
            ++depth;
    } while (depth > 0);
    return at;
}

void CompactElementText::ForEachChild(const std::function<void(const std::string&)>& use) const
{
    if (code_.empty())
        return;
    std::string root;
    bool empty = false;
    std::size_t at = WriteStartTag(0, root, empty);
    std::string child;
    while (!empty && code_.at(at) != kEnd) {
        child.clear();
        at = WriteElement(at, child);
        use(child);
    }
}

std::string CompactElementText::Text() const
{
    std::string text;
    if (!code_.empty())
        WriteElement(0, text);
    return text;
}
