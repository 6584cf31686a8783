/*
 * Turns the XML that the component sends through its C callback into events shown on a stream or
 * answers to prompts. Entry finds the installed handler and passes the text to Handle, which
 * parses it under the mutex and either asks the answerer or prints the element. The handler
 * pointer is process-wide because a C callback carries no object, so Install must precede any
 * traffic that is to be seen. The last event's description stays stored until TakeLastEvent
 * empties it.
 */
#include "host/hostcallback.h"

#include <atomic>
#include <cstring>
#include <ostream>
#include <utility>

namespace pcidiag {
namespace {

std::atomic<HostCallback*> installed{nullptr};

char* ArrayCopy(const std::string& text)
{
    // The extra byte holds the terminating zero that c_str() supplies, so the receiver can read
    // the block as a C string.
    char* block = new char[text.size() + 1];
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

}  // namespace

HostCallback::HostCallback(PromptAnswerer answerer, std::ostream* events)
    : answerer_(std::move(answerer)), events_(events)
{}

void HostCallback::Install(HostCallback* handler)
{
    installed = handler;
}

char* HostCallback::Entry(const char* xml)
{
    // Read the atomic once: the null test and the call then use the same pointer even if Install
    // changes it in between.
    HostCallback* handler = installed;
    if (handler == nullptr || xml == nullptr)
        return nullptr;
    try {
        const std::optional<std::string> reply = handler->Handle(xml);
        return reply ? ArrayCopy(*reply) : nullptr;
    } catch (...) {
        return nullptr;  // nothing may unwind into the component
    }
}

std::optional<std::string> HostCallback::Handle(const std::string& xml)
{
    const std::lock_guard lock(mutex_);
    const std::optional<ReplyElement> element = ParseReply(xml);
    if (!element)
        return std::nullopt;
    if (EqualsNoCase(element->name, "diagPrompt"))
        return HandlePrompt(*element);
    // Kept even when no event stream is set, because TakeLastEvent must work without --events.
    if (EqualsNoCase(element->name, "diagEvent"))
        lastEvent_ = element->Attribute("description");
    ShowEvent(*element);
    return std::nullopt;
}

std::string HostCallback::TakeLastEvent()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(lastEvent_, std::string());
}

void HostCallback::ShowEvent(const ReplyElement& element)
{
    if (events_ == nullptr)
        return;
    std::ostream& out = *events_;
    if (EqualsNoCase(element.name, "diagEvent")) {
        out << "event: " << element.Attribute("caption");
        if (const std::string description = element.Attribute("description"); !description.empty())
            out << ": " << description;
    } else if (EqualsNoCase(element.name, "diagUpdate")) {
        out << "progress:";
        for (const char* attribute : {"device", "test", "name"})
            if (element.HasAttribute(attribute))
                out << " " << element.Attribute(attribute);
        if (element.HasAttribute("percentComplete"))
            out << " " << element.Attribute("percentComplete") << "%";
        for (const char* attribute : {"currentState", "resourceState", "OperationCaption"})
            if (const std::string value = element.Attribute(attribute); !value.empty())
                out << " " << value;
    } else {
        out << element.name << ":";
        for (const auto& [name, value] : element.attributes)
            out << " " << name << "=" << value;
    }
    out << std::endl;
}

std::optional<std::string> HostCallback::HandlePrompt(const ReplyElement& prompt)
{
    const std::optional<std::string> answer = answerer_.Answer(prompt);
    if (events_ != nullptr)
        *events_ << "prompt: " << Trimmed(prompt.text) << " -> " << (answer ? *answer : "(no answer)") << std::endl;
    // A missing answer ends as a null pointer from Entry, while an empty answer is still sent, as
    // a reply whose value is empty.
    if (!answer)
        return std::nullopt;
    return "<reply value=\"" + EscapeXml(*answer) + "\"/>";
}

}  // namespace pcidiag
