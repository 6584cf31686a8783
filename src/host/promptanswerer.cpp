#include "host/promptanswerer.h"

#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "host/wholefile.h"

namespace pcidiag {

PromptAnswerer::PromptAnswerer() = default;

PromptAnswerer PromptAnswerer::FromFile(const std::string& path)
{
    std::string reason;
    const std::optional<std::string> bytes = ReadWholeFile(path, reason);
    if (!bytes)
        throw std::runtime_error("cannot read the answers file " + path + ": " + reason);
    std::istringstream lines(*bytes);
    PromptAnswerer answerer;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        answerer.answers_.push_back(line);
    }
    return answerer;
}

PromptAnswerer PromptAnswerer::Interactive(std::istream& in, std::ostream& out)
{
    PromptAnswerer answerer;
    answerer.in_ = &in;
    answerer.out_ = &out;
    return answerer;
}

std::optional<std::string> PromptAnswerer::Answer(const ReplyElement& prompt)
{
    if (in_ != nullptr)
        return Ask(prompt);
    if (answers_.empty())
        return std::nullopt;
    std::string answer = answers_.front();
    answers_.pop_front();
    return answer;
}

std::optional<std::string> PromptAnswerer::Ask(const ReplyElement& prompt)
{
    std::ostream& out = *out_;
    out << "\n" << Trimmed(prompt.text) << "\n";
    const auto options = prompt.Children("option");
    for (std::size_t i = 0; i < options.size(); ++i)
        out << "  [" << i << "] " << options[i]->Attribute("caption") << "\n";
    out << (options.empty() ? "answer: " : "choice: ") << std::flush;
    std::string line;
    if (!std::getline(*in_, line))
        return std::nullopt;
    return line;
}

}  // namespace pcidiag
