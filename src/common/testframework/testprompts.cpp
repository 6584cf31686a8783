// The operator prompts of Test.
#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/testframework/concurrentprompt.h"
#include "common/testframework/device.h"
#include "common/testframework/intparse.h"
#include "common/testframework/prompt.h"
#include "common/testframework/promptpicturetable.h"
#include "common/testframework/test.h"

namespace {

// Restores "running" however the question ends.
class PromptStateScope {
public:
    explicit PromptStateScope(Test& test) : test_(test) { test_.SetState("waitingForPrompt"); }
    PromptStateScope(const PromptStateScope&) = delete;
    PromptStateScope& operator=(const PromptStateScope&) = delete;
    ~PromptStateScope() { test_.SetState("running"); }

private:
    Test& test_;
};

}  // namespace

std::string Test::PromptUser(const std::string& text, const OptionList& options, const std::string& type,
                             const std::string& width, const std::string& height, const std::string& image)
{
    // Checked first, so a test that is not interactive fails before the prompt or the state
    // changes.
    if (!interactive)
        throw PmrError("Invalid Prompt: test is not interactive", "", "");
    std::string question = text;
    // The first try shows the bare question; the second adds " (try #2)" in the translated
    // wording, so the operator can tell a repeated question from a new one.
    if (currentTry_ > 1)
        question += FormatString(" (%s #%d)", Translate("try").c_str(), currentTry_);
    const std::string deviceCaption = device_ != nullptr ? device_->GetCaption() : "no device caption";
    const std::string deviceName = device_ != nullptr ? device_->GetName() : "no device name";
    prompt_->Set(name_, deviceName, caption.empty() ? name_ : caption, deviceCaption, loop_, recordNum_, superLed_,
                 blankTitle, image);
    // Lives until Ask has returned or thrown, so the state is "running" again before the caller
    // sees the answer or the exception.
    const PromptStateScope waiting(*this);
    return prompt_->Ask(question, options, type, width, height, image);
}

std::int32_t Test::PromptValue(const std::string& text, const OptionList& options, const std::string& type,
                               const std::string& width, const std::string& height, const std::string& image)
{
    // The answer is the index of the chosen option as text. With three options "0" to "2" are
    // accepted, while "3", "-1" and "" throw. With an empty option list every whole 32-bit number
    // is accepted.
    const std::string answer = PromptUser(text, options, type, width, height, image);
    const std::optional<std::int32_t> value = ParseWholeInt32(answer);
    // An operator who gave no answer (or none of the offered ones) has not confirmed
    // anything, so the question fails rather than reading as the first option.
    const bool offered = options.empty() || (value && *value >= 0 && static_cast<std::size_t>(*value) < options.size());
    if (!value || !offered)
        throw PmrError("No answer from the operator", answer, "");
    return *value;
}

std::int32_t Test::PromptButtons(const std::string& text, const std::string& button1, const std::string& button2,
                                 const std::string& button3, const std::string& button4)
{
    // Empty captions are left out and the rest move up, so the result counts the buttons shown,
    // not the parameters. With "Yes", "" and "No" the operator sees two buttons, and answer 1
    // means button3.
    OptionList buttons{button1};
    for (const std::string* button : {&button2, &button3, &button4})
        if (!button->empty())
            buttons.push_back(*button);
    return PromptValue(text, buttons, "button", "500", "200", "");
}

ConcurrentPrompt* Test::PromptConcurrently(const std::string& text, const OptionList& options, const std::string& type,
                                           const std::string& width, const std::string& height,
                                           const std::string& image)
{
    auto prompt = std::make_unique<ConcurrentPrompt>(this, text, options, type, width, height, image);
    // The plain pointer is taken before the move empties the local one. The list owns the prompt,
    // so callers must not delete it or use it after its entry is gone.
    ConcurrentPrompt* started = prompt.get();
    // Stored before Start, so the prompt already has its lasting owner when it begins.
    concurrentPrompts_.push_back(std::move(prompt));
    started->Start();
    return started;
}

ConcurrentPrompt* Test::PromptLedSelection()
{
    // Captions go in by table order, so an answer is also an index into the picture table;
    // LedSelectionCaption relies on this.
    OptionList captions;
    for (std::size_t i = 0; i < kPromptPictureCount; ++i)
        captions.push_back(GetPromptPicture(i).caption);
    return PromptConcurrently(Translate("Select the device that its LED is blinking"), captions, "button", "500", "200",
                              "");
}

std::string Test::LedSelectionCaption(const ConcurrentPrompt& prompt) const
{
    const std::int32_t answer = prompt.GetAnswer();
    // The negative test must come first, since the cast would turn -1 into a huge index. An answer
    // outside the table gives an empty caption.
    if (answer < 0 || static_cast<std::size_t>(answer) >= kPromptPictureCount)
        return "";
    return GetPromptPicture(static_cast<std::size_t>(answer)).caption;
}
