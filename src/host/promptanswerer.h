#pragma once
#include <istream>
#include <memory>
#include <optional>
#include <string>

#include "host/replyelement.h"

namespace pcidiag {

// Where the answers to operator prompts come from: a file of answers (one per line, in
// order, read as the prompts come), the terminal, or nowhere (every prompt gets no answer).
class PromptAnswerer {
public:
    // No answers at all.
    PromptAnswerer();
    // Throws std::runtime_error when the file cannot be opened or read.
    static PromptAnswerer FromFile(const std::string& path);
    // Asks on out and reads one line from in per prompt.
    static PromptAnswerer Interactive(std::istream& in, std::ostream& out);

    // The value to send back for a "diagPrompt" element; nothing when there is no answer.
    std::optional<std::string> Answer(const ReplyElement& prompt);

private:
    std::optional<std::string> Ask(const ReplyElement& prompt);

    std::unique_ptr<std::istream> file_;
    std::istream* in_ = nullptr;   // the file or the terminal
    std::ostream* out_ = nullptr;  // the terminal
};

}  // namespace pcidiag
