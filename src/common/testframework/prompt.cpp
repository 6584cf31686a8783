/*
 * Puts a question to the operator through the host and returns the value in the reply. Set stores
 * the test's context, which BuildElement and EventDescription read, so it has to run before Ask.
 * Ask then builds the XML element, announces the question as an event, sends the element and
 * parses the reply. Both outward steps go through the virtual Notify and Send, so a derived class
 * can replace the host.
 */
#include "common/testframework/prompt.h"

#include "common/foundation/fileexists.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/promptpicturetable.h"
#include "common/testframework/testcomponent.h"

namespace {

constexpr const char* kNodePropertiesFile = "testDependentProperties.xml";

std::string OrFallback(const std::string& text, const std::string& fallback)
{
    return text.empty() ? fallback : text;
}

}  // namespace

Prompt::Prompt() = default;

Prompt::~Prompt() = default;

void Prompt::Notify(const std::string& caption, const std::string& description)
{
    if (TestComponent* component = GetTestComponent())
        component->SendEvent(caption, description);
}

std::string Prompt::Send(const std::string& xml)
{
    TestComponent* component = GetTestComponent();
    // Without a component the empty reply makes Ask return an empty value, which its caller cannot
    // tell from a reply that lacks the attribute.
    return component != nullptr ? component->SendToHost(xml) : std::string();
}

void Prompt::Set(const std::string& testName, const std::string& deviceName, const std::string& testCaption,
                 const std::string& deviceCaption, std::int32_t loop, std::int32_t recordNum, bool superLed,
                 bool blankTitle, const std::string& imageLocation)
{
    testName_ = testName;
    deviceName_ = deviceName;
    testCaption_ = testCaption;
    deviceCaption_ = deviceCaption;
    loop_ = loop;
    recordNum_ = recordNum;
    superLed_ = superLed;
    blankTitle_ = blankTitle;
    imageLocation_ = imageLocation;
}

std::string Prompt::Ask(const std::string& text, const OptionList& options, const std::string& type,
                        const std::string& width, const std::string& height, const std::string& image)
{
    // Has to come before BuildElement, which reads the options from the member instead of taking
    // them as an argument. They stay there for GetOptions until the next Ask.
    options_ = options;
    const std::string element = BuildElement(AddNodePrefix(text), type, width, height, image);
    // The event carries the text as the caller gave it; only the element has the node prefix.
    Notify(Translate("Test Prompts User"), EventDescription(text));
    const std::string reply = Send(element);
    const XmlObject parsed(reply);
    return parsed.GetAttribute("value");
}

std::string Prompt::BuildElement(const std::string& text, const std::string& type, const std::string& width,
                                 const std::string& height, const std::string& image) const
{
    XmlObject element;
    element.SetName("diagPrompt");
    element.SetAttribute("test", testName_);
    element.SetAttribute("device", deviceName_);
    element.SetAttribute("type", type);
    element.SetAttribute("width", width);
    element.SetAttribute("height", height);
    element.SetAttribute("loop", std::to_string(loop_));
    element.SetAttribute("recordNum", std::to_string(recordNum_));
    element.SetAttribute("imageLocation", image);
    // The blank title wins when both flags are set; with neither, the element has no titleCaption
    // at all.
    if (blankTitle_)
        element.SetAttribute("titleCaption", "  ");
    else if (superLed_)
        element.SetAttribute("titleCaption", Translate("Super LED Test"));
    element.SetText(text);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        XmlObject option;
        option.SetName("option");
        // Option captions are translated here but the question text is not, so callers pass the
        // text ready for display.
        option.SetAttribute("caption", Translate(options_[i]));
        // The picture table has twelve rows; options beyond it have no picture.
        if (superLed_ && i < kPromptPictureCount) {
            const PromptPicture picture = GetPromptPicture(i);
            option.SetAttribute("hotkey", picture.hotkey);
            option.SetAttribute("image", picture.image);
        }
        element.AddChild(std::move(option));
    }
    return element.ToString();
}

std::string Prompt::EventDescription(const std::string& text) const
{
    // Each caption falls back to its name on its own: device name "eth0" without a caption, test
    // caption "Link" and text "Ready?" give "eth0 - Link;Ready?".
    return OrFallback(deviceCaption_, deviceName_) + " - " + OrFallback(testCaption_, testName_) + ";" + text;
}

std::string Prompt::AddNodePrefix(const std::string& text)
{
    return AddNodePrefix(text, dvmIsFactory() != 0, kNodePropertiesFile);
}

std::string Prompt::AddNodePrefix(const std::string& text, bool factory, const std::string& propertiesFile)
{
    // The mode is tested first, so outside factory mode the file is not looked for. A file that is
    // absent or does not load, or one without the NodeID property, leaves the text unchanged, so
    // the question is still asked.
    if (!factory || !fileExists(propertiesFile))
        return text;
    XmlObject properties;
    if (!properties.Load(propertiesFile))
        return text;
    const XmlObject* node = properties.SelectFirst("property[@name='NodeID']");
    if (node == nullptr)
        return text;
    // With a NodeID value of 12, "Is it lit?" becomes "Verify Node: 12", a line break and "Is it
    // lit?".
    return "Verify Node: " + node->GetAttribute("value") + "\n" + text;
}
