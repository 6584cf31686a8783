#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/persistent.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/parameterlist.h"

class Device;
class Parameter;
class PmrError;
class Prompt;
class ConcurrentPrompt;

// Base of every test a device offers: what the catalog shows of it, the state of the
// current run, and the run harness Execute, which turns one runTest command into one
// "testResult" element.
class Test : public Persistent {
public:
    using OptionList = std::vector<std::string>;

    Test();
    Test(const std::string& name, Device* device);
    // The output log and the concurrent prompts start empty; the copy has its own
    // prompt and lists the same parameter pointers.
    Test(const Test& other);
    Test& operator=(const Test&) = delete;
    // Waits for concurrent prompts still running before deleting them.
    ~Test() override;

    std::uint32_t GetVersion() const override;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;

    virtual bool IsExclusive() const;
    // True while the test's device is busy.
    virtual bool IsBlocked() const;
    // The catalog element "test" as text.
    virtual std::string ToXml() const;
    virtual void DefineParameters();
    virtual void BeginRun(XmlObject& command);
    virtual void EndRun(XmlObject& command);
    // One try; true = passed. Failures return false or throw.
    virtual bool Run(XmlObject& command) = 0;

    // The run harness: retries, cancel, progress and error conversion; the
    // "testResult" text. Writes the command's "currentTry".
    std::string Execute(XmlObject& command);
    // Parameters defined and set, one Run; no harness.
    bool RunOnce(const XmlObject& command);

    const std::string& GetName() const { return name_; }
    Device* GetDevice() const { return device_; }
    const std::string& GetCaption() const { return caption; }
    const std::string& GetDescription() const { return description; }
    const std::string& GetState() const { return currentState_; }
    void SetState(const std::string& state) { currentState_ = state; }
    std::int32_t GetLoop() const { return loop_; }
    std::int32_t GetRecordNum() const { return recordNum_; }
    std::int32_t GetRetries() const { return retries_; }
    std::int32_t GetCurrentTry() const { return currentTry_; }
    std::uint32_t GetPercentComplete() const { return percentComplete_; }
    std::int32_t GetLastCpu() const { return lastCpu_; }
    bool IsSuperLed() const { return superLed_; }
    bool IsCanceled() const { return canceled_; }
    void Cancel() { canceled_ = true; }

    // Appends to the parameter list; a parameter already listed is not listed again,
    // so defining parameters before every run does not grow the list.
    void AddParameter(Parameter* parameter);
    const ParameterList& GetParameters() const { return parameters_; }

    // Progress: percentComplete = done * 100 / total (100 for total 0), then a
    // "diagUpdate" to the host when a component exists.
    void SetProgress(std::uint32_t done, std::uint32_t total);
    void SetOperationCaption(const std::string& text);
    XmlObject MakeStatus(const std::string& elementName) const;
    XmlObject MakeResult();
    // Empties the output log.
    void ResetOutput();
    void SetRunning();
    std::string ResultPassed();
    std::string ResultFailed();
    std::string ResultCanceled();
    std::string ResultBlocked();
    // The error's element becomes the run's error, its text headed by the device's
    // description.
    void RecordError(const PmrError& error);
    // A "Zephra Diagnostics internal error" recorded; the failed result text.
    std::string RecordInternalError(const std::string& text);

    // Operator prompts; only an interactive test may prompt.
    std::string PromptUser(const std::string& text, const OptionList& options, const std::string& type,
                           const std::string& width, const std::string& height, const std::string& image);
    // The answer read as an integer (atoi): an empty answer gives 0.
    std::int32_t PromptValue(const std::string& text, const OptionList& options, const std::string& type,
                             const std::string& width, const std::string& height, const std::string& image);
    // The index of the chosen button from 0. The first caption is always offered,
    // the other three only when not empty. No usable answer throws PmrError
    // "No answer from the operator" (a test never passes for want of an answer).
    std::int32_t PromptButtons(const std::string& text, const std::string& button1, const std::string& button2 = "",
                               const std::string& button3 = "", const std::string& button4 = "");
    // Asks on a thread of its own and returns at once; the test owns the prompt.
    ConcurrentPrompt* PromptConcurrently(const std::string& text, const OptionList& options, const std::string& type,
                                         const std::string& width, const std::string& height, const std::string& image);
    ConcurrentPrompt* PromptLedSelection();
    // The picture-table caption of the prompt's answer; empty outside the table.
    std::string LedSelectionCaption(const ConcurrentPrompt& prompt) const;
    // Takes ownership; the old prompt is deleted.
    void SetPrompt(Prompt* prompt);

protected:
    std::string caption;
    std::string description;
    std::ostringstream output;  // free text of the run; the result's "output" child
    bool interactive = false;
    bool requiresMedia = false;
    bool requiresEquipment = false;
    bool requiresWindow = false;
    bool quick = false;
    bool complete = false;
    bool localOnly = false;
    bool singleThread = false;
    bool fieldtest = false;
    bool destructive = false;
    bool runMeNow = false;
    bool romTest = false;  // runs exactly once, offers no retries parameter
    std::int32_t disableUITime = 0;
    bool blankTitle = false;  // prompts carry a title of two blanks
    std::string unavailable;

private:
    std::string RunTries(XmlObject& command);
    bool RunOneTry(XmlObject& command);
    void ReadRetries(const XmlObject& command);
    void RecordCpu();
    void SendStatus();

    std::string name_;
    Device* device_ = nullptr;
    // A cancelTest on another host thread reads these while the run goes on.
    std::atomic<std::int32_t> loop_{0};
    std::atomic<std::int32_t> recordNum_{0};
    std::atomic<bool> canceled_{false};
    std::int32_t retries_ = 0;
    std::int32_t currentTry_ = 0;
    std::string currentState_;
    std::uint32_t percentComplete_ = 0;
    XmlObject error_;
    std::string operationCaption_;
    std::int32_t lastCpu_ = 0;
    std::unique_ptr<Prompt> prompt_;
    std::vector<std::unique_ptr<ConcurrentPrompt>> concurrentPrompts_;
    ParameterList parameters_;
    bool superLed_ = false;
    std::uint64_t startStamp_ = 0;
};
