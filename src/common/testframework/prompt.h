#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Sends one operator question to the host as a "diagPrompt" element, announced by an
// event, and returns the reply's "value" attribute. One per test.
class Prompt {
public:
    using OptionList = std::vector<std::string>;

    Prompt();
    Prompt(const Prompt&) = delete;
    Prompt& operator=(const Prompt&) = delete;
    virtual ~Prompt();

    // The component's event; nothing without a component.
    virtual void Notify(const std::string& caption, const std::string& description);
    // The host's reply text; empty without a component.
    virtual std::string Send(const std::string& xml);

    void Set(const std::string& testName, const std::string& deviceName, const std::string& testCaption,
             const std::string& deviceCaption, std::int32_t loop, std::int32_t recordNum, bool superLed,
             bool blankTitle, const std::string& imageLocation);
    // The reply's "value" attribute, empty when absent or when the reply is empty.
    std::string Ask(const std::string& text, const OptionList& options, const std::string& type,
                    const std::string& width, const std::string& height, const std::string& image);
    const OptionList& GetOptions() const { return options_; }

    // In factory mode, "Verify Node: " and the NodeID of testDependentProperties.xml on a
    // line before text; otherwise text.
    static std::string AddNodePrefix(const std::string& text);
    // The same for a given mode and properties file (read again at every call).
    static std::string AddNodePrefix(const std::string& text, bool factory, const std::string& propertiesFile);

private:
    std::string BuildElement(const std::string& text, const std::string& type, const std::string& width,
                             const std::string& height, const std::string& image) const;
    std::string EventDescription(const std::string& text) const;

    std::string testName_;
    std::string deviceName_;
    std::string testCaption_;
    std::string deviceCaption_;
    std::string imageLocation_;
    std::int32_t loop_ = 0;
    std::int32_t recordNum_ = 0;
    bool superLed_ = false;
    bool blankTitle_ = false;
    OptionList options_;
};
