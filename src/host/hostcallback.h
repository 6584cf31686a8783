#pragma once
#include <iosfwd>
#include <mutex>
#include <string>

#include "host/promptanswerer.h"

namespace pcidiag {

// What the component sends through the host callback: events and progress (shown on
// the event stream when asked for) and prompts (answered by the answerer).
class HostCallback {
public:
    HostCallback(PromptAnswerer answerer, std::ostream* events);

    // The reply text to hand back; nothing for "no answer".
    std::optional<std::string> Handle(const std::string& xml);

    // The C callback of the component; routes to the installed handler. Its reply is a
    // block from the array new, which the component releases.
    static char* Entry(const char* xml);
    static void Install(HostCallback* handler);

    // The description of the last event received, emptied by the call: how a host
    // learns why a save failed.
    std::string TakeLastEvent();

private:
    void ShowEvent(const ReplyElement& element);
    std::optional<std::string> HandlePrompt(const ReplyElement& prompt);

    std::mutex mutex_;  // a cancel on a second thread may send an event meanwhile
    PromptAnswerer answerer_;
    std::ostream* events_;
    std::string lastEvent_;
};

}  // namespace pcidiag
