#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A plain element text (plainelementtext.h) in a compact form: each name and short
// value once, each tag and attribute a few bytes, a longer value as it stood between
// its quotes. The texts it gives back are plain and parse as the text it was made from
// does.
class CompactElementText {
public:
    // Takes the text when it is plain; false, and nothing held, when it is not.
    bool Take(const char* text);
    bool IsEmpty() const { return code_.empty(); }

    // use(text) with the text of each child of the root, in order; the text lives until
    // use returns.
    void ForEachChild(const std::function<void(const std::string&)>& use) const;
    // The whole element as a text.
    std::string Text() const;

private:
    class Encoder;

    // From code_[at], one element with its content, to the position after it.
    std::size_t WriteElement(std::size_t at, std::string& out) const;
    std::size_t WriteStartTag(std::size_t at, std::string& out, bool& empty) const;
    std::size_t ReadWordId(std::size_t& at) const;
    std::string_view ReadValue(std::size_t& at) const;

    std::string code_;
    std::vector<std::string> words_;
};
