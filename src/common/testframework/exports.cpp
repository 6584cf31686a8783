#include "common/testframework/exports.h"

#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/foundation/debuglog.h"
#include "common/foundation/filelock.h"
#include "common/foundation/persistencefile.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/regularfile.h"
#include "common/foundation/replacefile.h"
#include "common/foundation/translator.h"
#include "common/foundation/wellformedtext.h"
#include "common/foundation/xmlobject.h"
#include "common/platform/commandturn.h"
#include "common/platform/errortext.h"
#include "common/testframework/replylist.h"

namespace {

const char* const kInternalErrorCaption = "Zephra Diagnostics internal error";

// Owned; set by Initialize, deleted by Uninitialize. Hosts do not overlap those with
// other calls, so a plain pointer serves the threads that only read it.
TestComponent* component = nullptr;

ReplyList& CommandReplies()
{
    static ReplyList replies;
    return replies;
}

ReplyList& CallbackReplies()
{
    static ReplyList replies;
    return replies;
}

// Why the last Initialize left no component (empty when it made one): the text of the
// uninitialised error, so a host learns which file failed and how. Read by any thread.
std::mutex initializeFailureMutex;
std::string initializeFailure;

void SetInitializeFailure(const std::string& reason)
{
    const std::lock_guard<std::mutex> lock(initializeFailureMutex);
    initializeFailure = reason;
}

std::string UninitializedErrorText()
{
    const std::lock_guard<std::mutex> lock(initializeFailureMutex);
    return PmrError("Uninitialized Test Component", initializeFailure, "").ToString();
}

// Inside a catch block: what the failure in flight is, as a text for the log.
std::string CurrentFailure()
{
    try {
        throw;
    } catch (const PmrWarning& warning) {
        return warning.caption + (warning.text.empty() ? "" : ": " + warning.text);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Inside a catch block: the answer to a command that failed with something the
// dispatcher does not convert. A framework warning or error answers with its own element.
std::string FailureAnswer()
{
    try {
        throw;
    } catch (const PmrWarning& warning) {
        return warning.ToString();
    } catch (...) {
        return PmrError(kInternalErrorCaption, CurrentFailure(), "").ToString();
    }
}

void LogFailure(const char* where)
{
    try {
        LogMessage("%s failed: %s\n", where, CurrentFailure().c_str());
    } catch (...) {
        // Nothing more can be reported.
    }
}

ComponentFactory& RegisteredFactory()
{
    static ComponentFactory factory = nullptr;
    return factory;
}

std::unique_ptr<TestComponent> CreateComponent(const std::string& settings)
{
    const ComponentFactory factory = RegisteredFactory();
    std::unique_ptr<TestComponent> made(factory != nullptr ? factory(settings) : nullptr);
    if (!made) {
        throw std::runtime_error("the test component could not be created");
    }
    return made;
}

// A stream that fails part-way frees everything it read, so no half-read component is
// ever kept.
std::unique_ptr<TestComponent> RestoreComponent(const std::string& fileName)
{
    std::unique_ptr<TestComponent> restored;
    try {
        std::string bytes;
        if (!ReadRegularFile(fileName, bytes)) {
            throw std::runtime_error(GetLastErrorText());
        }
        iptstream in(bytes, StreamSource::Memory);
        restored.reset(in.ReadOwnedPointer<TestComponent>());
        in.Close();
    } catch (...) {
        throw std::runtime_error("the persistence file " + fileName + " could not be read: " + CurrentFailure());
    }
    if (!restored) {
        throw std::runtime_error("the persistence file " + fileName + " holds no component");
    }
    return restored;
}

// Written beside the file and renamed over it, so a crash never leaves a truncated file.
void SaveComponent(TestComponent& saved, const std::string& fileName)
{
    optstream out;
    out.WritePointer(&saved);
    if (!ReplaceFileContents(fileName, out.Bytes())) {
        throw std::runtime_error("the persistence file " + fileName + " could not be written: " + GetLastErrorText());
    }
}

// Inside a catch block: a failed save keeps the component, and its host hears why
// through the component's "Error" event.
void ReportFailedSave()
{
    try {
        if (component != nullptr) {
            component->SendEvent(Translate("Error"), CurrentFailure());
        }
    } catch (...) {
        LogFailure("the event of a failed save");
    }
}

std::unique_ptr<TestComponent> StartComponent(const char* settings)
{
    if (settings == nullptr) {
        throw std::invalid_argument("no settings");
    }
    const XmlObject root{std::string(settings)};
    const std::string fileName = PersistentFilename(root);
    // Switched on first, so that the log shows a restore that fails.
    if (root.GetAttribute("debugEnabled", "") == "1") {
        SetDebugEnabled(1);
    }
    std::unique_ptr<TestComponent> made =
        RestoresFrom(fileName) ? RestoreComponent(fileName) : CreateComponent(settings);
    made->SetName(root.GetAttribute("component", ""));
    made->Start();
    return made;
}

void StopComponent(const char* settings)
{
    if (component == nullptr) {
        return;
    }
    if (settings != nullptr) {
        const XmlObject root{std::string(settings)};
        const std::string fileName = PersistentFilename(root);
        if (!fileName.empty()) {
            SaveComponent(*component, fileName);
        }
    }
    const std::unique_ptr<TestComponent> stopping(component);
    component = nullptr;
    stopping->Stop();
}

std::string CallbackAnswer(HostCallbackFunction callback)
{
    if (component == nullptr) {
        return UninitializedErrorText();
    }
    component->SetHostCallback(callback);
    XmlObject output;
    output.SetName("diagOutput");
    output.SetAttribute("type", "setCallback");
    output.SetAttribute("status", Translate("Success"));
    return output.ToString();
}

// Pushes the answer of produce (or of its failure) onto the list; null only when even
// that fails.
template <typename Produce>
const char* Answer(ReplyList& replies, Produce produce)
{
    try {
        std::string answer;
        try {
            answer = produce();
        } catch (...) {
            LogFailure("command");
            answer = FailureAnswer();
        }
        return replies.Push(WellFormedXmlText(std::move(answer)));
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

bool RegisterComponentFactory(ComponentFactory factory)
{
    RegisteredFactory() = factory;
    return true;
}

TestComponent* GetTestComponent()
{
    return component;
}

void InitializeTCTranslator(const char* locale)
{
    if (locale == nullptr) {
        return;
    }
    try {
        InitTranslator(locale, false);
        for (const char* domain : {"qrn", "kestu", "pralt"}) {
            LoadMessageDomain(domain);
        }
    } catch (...) {
        LogFailure("InitializeTCTranslator");
    }
}

void Initialize(const char* settings)
{
    Uninitialize(nullptr);
    try {
        const CommandLockWaits waits;
        component = StartComponent(settings).release();
        SetInitializeFailure("");
    } catch (...) {
        LogFailure("Initialize");
        try {
            SetInitializeFailure(CurrentFailure());
        } catch (...) {
            SetInitializeFailure("");
        }
    }
}

void Uninitialize(const char* settings)
{
    try {
        const CommandLockWaits waits;
        StopComponent(settings);
    } catch (...) {
        LogFailure("Uninitialize");
        ReportFailedSave();
    }
}

bool IsInitialized()
{
    return component != nullptr;
}

const char* ExecuteXMLCommand(const char* command)
{
    BeginCommandTurn();
    return Answer(CommandReplies(), [command] {
        const CommandLockWaits waits;
        if (component == nullptr) {
            return UninitializedErrorText();
        }
        if (command == nullptr) {
            throw std::invalid_argument("no command text");
        }
        return component->ExecuteCommand(command);
    });
}

void FreeLastExecuteXMLCommandResult()
{
    CommandReplies().ReleaseLast();
}

const char* SetCallback(HostCallbackFunction callback)
{
    return Answer(CallbackReplies(), [callback] { return CallbackAnswer(callback); });
}

void FreeLastSetCallbackResult()
{
    CallbackReplies().ReleaseLast();
}

void SetDataRepositoryProvider(DataRepositoryProvider provider)
{
    RegisterRepositoryProvider(provider);
}
