#pragma once
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>

#include "host/replyelement.h"

namespace pcidiag {

// Where the answers to operator prompts come from: a file of answers (one per line, in
// order), the terminal, or nowhere (every prompt gets no answer).
class PromptAnswerer {
public:
    // No answers at all.
    PromptAnswerer();
    // Throws std::runtime_error when the file cannot be read.
    static PromptAnswerer FromFile(const std::string& path);
    // Asks on out and reads one line from in per prompt.
    static PromptAnswerer Interactive(std::istream& in, std::ostream& out);

    // The value to send back for a "diagPrompt" element; nothing when there is no answer.
    std::optional<std::string> Answer(const ReplyElement& prompt);

private:
    std::optional<std::string> Ask(const ReplyElement& prompt);

    std::deque<std::string> answers_;
    std::istream* in_ = nullptr;
    std::ostream* out_ = nullptr;
};

}  // namespace pcidiag
