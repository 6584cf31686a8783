/*
 * Supplies one line of text per operator prompt from the stream in_ points to. The factory used
 * decides the mode: with out_ set, Answer shows the prompt through Ask before reading; with only
 * in_ set it reads silently; with neither it returns nothing. Each call consumes the next line, so
 * recorded answers must be in the order of the prompts.
 */
#include "host/promptanswerer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace pcidiag {

PromptAnswerer::PromptAnswerer() = default;

PromptAnswerer PromptAnswerer::FromFile(const std::string& path)
{
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    // The first read comes now: a file that opens but does not read (a directory) fails
    // at the start, not at the first prompt.
    if (!file->is_open() || (file->peek(), file->bad()))
        throw std::runtime_error("cannot read the answers file " + path + ": " + std::strerror(errno));
    PromptAnswerer answerer;
    answerer.in_ = file.get();
    // Moving the pointer leaves the stream object where it is, so in_ stays valid, also when the
    // answerer itself is moved.
    answerer.file_ = std::move(file);
    return answerer;
}

// Both streams are borrowed and must outlive the answerer.
PromptAnswerer PromptAnswerer::Interactive(std::istream& in, std::ostream& out)
{
    PromptAnswerer answerer;
    answerer.in_ = &in;
    answerer.out_ = &out;
    return answerer;
}

std::optional<std::string> PromptAnswerer::Answer(const ReplyElement& prompt)
{
    if (out_ != nullptr)
        return Ask(prompt);
    std::string line;
    if (in_ == nullptr || !std::getline(*in_, line))
        return std::nullopt;
    // getline drops only the line feed, so a CRLF file would otherwise give "1\r" for "1".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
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
