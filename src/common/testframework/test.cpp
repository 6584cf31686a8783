/*
 * Holds the state of one test and turns it into XML for the catalog, for progress updates and for
 * results. SetProgress and SetOperationCaption change the state and then push it to the host
 * through the test component. The Result functions set the final state first, then let MakeResult
 * gather status, log, time and any recorded error into one element. Building a result empties the
 * log, so a result should be built once for each outcome.
 */
#include "common/testframework/test.h"

#include <utility>

#include "common/foundation/localeformat.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/testframework/concurrentprompt.h"
#include "common/testframework/device.h"
#include "common/testframework/prompt.h"
#include "common/testframework/testcomponent.h"
#include "common/testframework/tickclock.h"

namespace {

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

// The retries parameter is not in the parameter list; ToXml adds this element ahead of the listed
// ones. The limits are plain text here and checked nowhere in this function.
XmlObject RetriesParameterElement()
{
    XmlObject element;
    element.SetName("parameter");
    element.SetAttribute("name", "retries");
    element.SetAttribute("caption", Translate("Retries"));
    element.SetAttribute("description", Translate("Number of retries if test fails"));
    element.SetAttribute("type", "int");
    element.SetAttribute("min", "0");
    element.SetAttribute("max", "5");
    element.SetAttribute("defaultValue", "1");
    return element;
}

bool HasChildNamed(const XmlObject& element, const std::string& name)
{
    return !element.ChildrenNamed(name).empty();
}

}  // namespace

Test::Test() : Test("", nullptr) {}

Test::Test(const std::string& name, Device* device)
    : name_(name), device_(device), prompt_(std::make_unique<Prompt>()), startStamp_(TickCount64())
{}

// Members are listed by hand because the atomics, the log stream and the owned prompts cannot be
// copied by default. A member added to the class must be added here too, or the copy silently
// starts with its default.
Test::Test(const Test& other)
    : Persistent(other), caption(other.caption), description(other.description), interactive(other.interactive),
      requiresMedia(other.requiresMedia), requiresEquipment(other.requiresEquipment),
      requiresWindow(other.requiresWindow), quick(other.quick), complete(other.complete), localOnly(other.localOnly),
      singleThread(other.singleThread), fieldtest(other.fieldtest), destructive(other.destructive),
      runMeNow(other.runMeNow), romTest(other.romTest), disableUITime(other.disableUITime),
      blankTitle(other.blankTitle), unavailable(other.unavailable), name_(other.name_), device_(other.device_),
      loop_(other.loop_.load()), recordNum_(other.recordNum_.load()), canceled_(other.canceled_.load()),
      retries_(other.retries_), currentTry_(other.currentTry_), currentState_(other.currentState_),
      percentComplete_(other.percentComplete_), error_(other.error_), operationCaption_(other.operationCaption_),
      lastCpu_(other.lastCpu_), prompt_(std::make_unique<Prompt>()), parameters_(other.parameters_),
      superLed_(other.superLed_), startStamp_(other.startStamp_)
{}

Test::~Test()
{
    // A prompt's thread uses this test; it must end before the test goes.
    for (auto& prompt : concurrentPrompts_)
        prompt->Join();
}

std::uint32_t Test::GetVersion() const
{
    return 0;
}

// The order of these calls is the stream format: reading repeats the same steps as storing, so
// inserting or moving one makes existing streams unreadable.
void Test::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    StreamField(stream, storing, name_);
    // The device goes through the stream's pointer calls as a link, not through StreamField as a
    // value.
    if (storing)
        stream.AsWriter().WritePointer(device_);
    else
        stream.AsReader().ReadPointer(device_);
    StreamAtomic(stream, storing, loop_);
    StreamAtomic(stream, storing, recordNum_);
    StreamAtomic(stream, storing, canceled_);
    StreamField(stream, storing, retries_);
    StreamField(stream, storing, currentTry_);
    StreamField(stream, storing, caption);
    StreamField(stream, storing, description);
    StreamField(stream, storing, currentState_);
    StreamField(stream, storing, percentComplete_);
    StreamField(stream, storing, operationCaption_);
    StreamField(stream, storing, lastCpu_);
    // The flags are streamed in this list's order, which differs from the order of the attributes
    // in ToXml.
    for (bool* flag : {&interactive, &requiresMedia, &requiresEquipment, &requiresWindow, &quick, &complete, &localOnly,
                       &singleThread, &fieldtest, &destructive, &runMeNow, &romTest})
        StreamField(stream, storing, *flag);
    StreamField(stream, storing, disableUITime);
    StreamField(stream, storing, unavailable);
}

bool Test::IsExclusive() const
{
    return false;
}

bool Test::IsBlocked() const
{
    // A test without a device is never blocked by this check.
    return device_ != nullptr && device_->IsBusy();
}

std::string Test::ToXml() const
{
    XmlObject element;
    element.SetName("test");
    element.SetAttribute("name", name_);
    element.SetAttribute("caption", caption);
    element.SetAttribute("description", description);
    const std::pair<const char*, bool> flags[] = {{"interactive", interactive},
                                                  {"requiresMedia", requiresMedia},
                                                  {"requiresEquipment", requiresEquipment},
                                                  {"quick", quick},
                                                  {"complete", complete},
                                                  {"requiresWindow", requiresWindow},
                                                  {"localOnly", localOnly},
                                                  {"singleThread", singleThread},
                                                  {"destructive", destructive},
                                                  {"romTest", romTest},
                                                  {"fieldtest", fieldtest}};
    for (const auto& [attribute, value] : flags)
        element.SetAttribute(attribute, Flag(value));
    // From here to the unavailable text, an attribute appears only when it has something to say,
    // unlike the flags above, which are written as 0 too.
    if (runMeNow)
        element.SetAttribute("runMeNow", "1");
    if (disableUITime > 0)
        element.SetAttribute("disableUITime", std::to_string(disableUITime));
    if (!unavailable.empty())
        element.SetAttribute("unavailable", unavailable);
    if (!romTest)
        element.AddChild(RetriesParameterElement());
    element.AddChild(parameters_.ToXml());
    return element.ToString();
}

void Test::DefineParameters() {}

void Test::BeginRun(XmlObject& /*command*/) {}

void Test::EndRun(XmlObject& /*command*/) {}

void Test::AddParameter(Parameter* parameter)
{
    if (!parameters_.Contains(parameter))
        parameters_.Add(parameter);
}

void Test::SetProgress(std::uint32_t done, std::uint32_t total)
{
    // Whole-number division drops the fraction, so 1 of 3 gives 33. The product is formed in 32
    // bits, so done must not exceed 42949672, and a done above total gives more than 100.
    percentComplete_ = total == 0 ? 100u : done * 100u / total;
    SendStatus();
}

void Test::SetOperationCaption(const std::string& text)
{
    operationCaption_ = text;
    SendStatus();
}

void Test::SendStatus()
{
    // Without a component the update is dropped. With one that has no host callback, SendToHost
    // throws PmrError, which passes through SetProgress to the caller.
    if (TestComponent* component = GetTestComponent())
        component->SendToHost(MakeStatus("diagUpdate").ToString());
}

XmlObject Test::MakeStatus(const std::string& elementName) const
{
    XmlObject status;
    status.SetName(elementName);
    // A test without a device leaves the attribute out instead of writing an empty name.
    if (device_ != nullptr)
        status.SetAttribute("device", device_->GetName());
    status.SetAttribute("test", name_);
    status.SetAttribute("percentComplete", std::to_string(percentComplete_));
    status.SetAttribute("currentState", currentState_);
    status.SetAttribute("loop", std::to_string(loop_.load()));
    status.SetAttribute("recordNum", std::to_string(recordNum_.load()));
    status.SetAttribute("OperationCaption", operationCaption_);
    return status;
}

XmlObject Test::MakeResult()
{
    XmlObject result = MakeStatus("testResult");
    XmlObject outputElement;
    outputElement.SetName("output");
    // The text must be taken before ResetOutput below; a second MakeResult without new output
    // would carry an empty element.
    outputElement.SetText(output.str());
    result.AddChild(std::move(outputElement));
    ResetOutput();
    result.SetAttribute("testTime", FormatDuration(Device::GetElapsedSeconds(startStamp_)));
    // The element's name shows whether an error was recorded: RecordError fills error_, and an
    // element not named "error" is left out of the result.
    if (error_.GetName() == "error")
        result.AddChild(error_);
    return result;
}

void Test::ResetOutput()
{
    // Emptied rather than rewound: a shorter text of a later try must not carry the
    // tail of an earlier one.
    output.str("");
    // Emptying the text does not reset the stream's error flags; this does, so a failed write in
    // one try cannot silence the next.
    output.clear();
}

void Test::SetRunning()
{
    // Set before SetProgress, because the update sent from there already carries the state. The
    // Result functions that report progress follow the same order.
    currentState_ = "running";
    SetProgress(0, 100);
}

std::string Test::ResultPassed()
{
    currentState_ = "passed";
    SetProgress(100, 100);
    return MakeResult().ToString();
}

std::string Test::ResultFailed()
{
    currentState_ = "failed";
    SetProgress(100, 100);
    XmlObject result = MakeResult();
    // A failed result always explains itself: if no error was recorded, this general one takes its
    // place.
    if (!HasChildNamed(result, "error"))
        result.AddChild(PmrError("Missing Error Description", "", "").ToXml());
    return result.ToString();
}

std::string Test::ResultCanceled()
{
    // No SetProgress here, so the percentage stays where the run stopped and no further update
    // goes out.
    currentState_ = "canceled";
    return MakeResult().ToString();
}

std::string Test::ResultBlocked()
{
    currentState_ = "blocked";
    SetProgress(0, 100);
    // A blocked test did no work to report, so whatever is in the log is dropped before the result
    // is built.
    ResetOutput();
    return MakeResult().ToString();
}

void Test::RecordError(const PmrError& error)
{
    // Each call replaces the error before it, so the last one recorded reaches the result.
    error_ = error.ToXml();
    const std::string deviceDescription = device_ != nullptr ? device_->GetDescription() : "";
    std::string text = deviceDescription;
    if (!deviceDescription.empty())
        text += ", ";
    // With the description "Disk 1" and the text "Read error" the result reads "Disk 1, Read
    // error"; with no description the text stands alone, without the comma.
    text += error.text;
    error_.SetText(text);
}

std::string Test::RecordInternalError(const std::string& text)
{
    const std::string deviceName = device_ != nullptr ? device_->GetName() + ", " : "";
    PmrError error("Zephra Diagnostics internal error", deviceName + name_ + ", " + text, "");
    // Must come before RecordError, which converts the error to its element at once; later changes
    // to the error object would not reach the result.
    error.ApplyErrorCatalog("frontEnd", "frontEnd");
    RecordError(error);
    return ResultFailed();
}

bool Test::RunOnce(const XmlObject& command)
{
    // The parameters must be defined before SetFromCommand, which fills in those the list holds.
    DefineParameters();
    parameters_.SetFromCommand(command);
    // Run takes a command it may change, so it gets an object of its own and the caller's stays
    // constant. What Run throws goes on to the caller.
    XmlObject runCommand(command);
    return Run(runCommand);
}

void Test::SetPrompt(Prompt* prompt)
{
    // A test always has a prompt to ask with.
    prompt_.reset(prompt != nullptr ? prompt : new Prompt());
}
