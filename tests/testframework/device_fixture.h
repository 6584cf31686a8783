#pragma once
// Shared fixtures of the device, diagnosis, harness and prompt tests: a component
// installed through the exported interface with a recording host callback, a device and
// a test whose behaviour each case scripts, and a hand-driven clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/testframework/booleanparameter.h"
#include "common/testframework/device.h"
#include "common/testframework/diagnosis.h"
#include "common/testframework/test.h"
#include "common/testframework/testcomponent.h"

namespace fixture {

// A component without discovery of its own; tests insert devices by hand.
class Component : public TestComponent {
public:
    Component() = default;
    Component(const Component& other) = default;
    std::string GetClassName() const override { return "ScriptedComponent"; }
    Persistent* Clone() const override { return new Component(*this); }
    void CopyFrom(const Persistent& other) override;
    // Names a device built with unique naming while the catalog runs.
    std::string Catalog() override;
    static inline std::string catalogDeviceName;
    std::string ID() override { return "<idResult/>"; }
};

// What the host callback received, and what it answers.
class Host {
public:
    using Responder = std::function<std::string(const XmlObject& sent)>;

    static Host& Instance();
    void Reset();
    // The answer to every text from now on; by default an empty answer.
    void SetResponder(Responder responder);
    std::vector<std::string> Sent() const;
    // The sent elements of that name, parsed.
    std::vector<XmlObject> SentNamed(const std::string& name) const;
    static char* Callback(const char* xml);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> sent_;
    Responder responder_;
};

// Installs a Component as the process-wide component (restored from a stream file
// through Initialize) with Host's callback; Uninitialize on destruction.
class ComponentScope {
public:
    explicit ComponentScope(bool registerCallback = true);
    ComponentScope(const ComponentScope&) = delete;
    ComponentScope& operator=(const ComponentScope&) = delete;
    ~ComponentScope();
    Component& Get() const;

private:
    std::string file_;
};

// A device whose description adds one attribute, or fails with a PmrError.
class ScriptedDevice : public Device {
public:
    ScriptedDevice() = default;
    ScriptedDevice(const std::string& name, bool uniquify) : Device(name, uniquify) {}
    ScriptedDevice(const ScriptedDevice& other) : Device(other) {}
    std::string GetClassName() const override { return "ScriptedDevice"; }
    Persistent* Clone() const override { return new ScriptedDevice(*this); }
    void CopyFrom(const Persistent& other) override;
    void DoID(XmlObject& element, bool catalog) override;
    void Initialize() override { ++initializeCalls; }
    void Uninitialize() override { ++uninitializeCalls; }
    void SetClass(const std::string& deviceClass) { deviceClass_ = deviceClass; }
    using Device::AddProperty;

    bool failDescription = false;
    int initializeCalls = 0;
    int uninitializeCalls = 0;
};

// One scripted outcome of a try.
enum class Outcome { Pass, Fail, ThrowPmr, ThrowFrontend, ThrowStd, ThrowCString, ThrowInt };

// A test whose tries follow a script (the last entry repeats).
class ScriptedTest : public Test {
public:
    ScriptedTest() = default;
    ScriptedTest(const std::string& name, Device* device) : Test(name, device) {}
    ScriptedTest(const ScriptedTest& other) : Test(other), script(other.script) {}
    std::string GetClassName() const override { return "ScriptedTest"; }
    Persistent* Clone() const override { return new ScriptedTest(*this); }
    void CopyFrom(const Persistent& other) override;
    bool IsExclusive() const override { return exclusive; }
    // Defines the boolean parameter "Flag" (default false) each time.
    void DefineParameters() override;
    void BeginRun(XmlObject& /*command*/) override { ++beginRuns; }
    void EndRun(XmlObject& /*command*/) override { ++endRuns; }
    bool Run(XmlObject& command) override;

    // Flags and texts are protected in Test; the cases set them here.
    void SetInteractive(bool on) { interactive = on; }
    void SetRomTest(bool on) { romTest = on; }
    void SetCaption(const std::string& text) { caption = text; }
    void SetBlankTitle(bool on) { blankTitle = on; }
    void SetCatalogFields(const std::string& reason, std::int32_t uiTime, bool now)
    {
        unavailable = reason;
        disableUITime = uiTime;
        runMeNow = now;
    }

    std::vector<Outcome> script{Outcome::Pass};
    bool exclusive = false;
    // Runs inside each try before the scripted outcome; may write output or prompt.
    std::function<void(ScriptedTest&, int tryNumber)> during;
    BooleanParameter flag;
    int defineCalls = 0;
    int runs = 0;
    int beginRuns = 0;
    int endRuns = 0;
    std::vector<bool> busyDuringRun;
    std::vector<std::string> currentTryAttributes;
    std::ostringstream& Output() { return output; }
};

// A diagnosis that reports a fixed state or throws.
class ScriptedDiagnosis : public Diagnosis {
public:
    ScriptedDiagnosis() = default;
    ScriptedDiagnosis(const std::string& name, Device* device) : Diagnosis(name, device) {}
    ScriptedDiagnosis(const ScriptedDiagnosis& other) = default;
    std::string GetClassName() const override { return "ScriptedDiagnosis"; }
    Persistent* Clone() const override { return new ScriptedDiagnosis(*this); }
    void CopyFrom(const Persistent& other) override;
    void Run(XmlObject& command, XmlObject& result) override;

    std::string state = "passed";
    bool throwStd = false;
};

// The monotonic clock by hand: Now() is what TickCount64 answers while installed.
class ManualClock {
public:
    ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    ~ManualClock();
    static void Advance(std::uint64_t milliseconds);
};

XmlObject Command(const std::string& text);
// The element's attribute names in order.
std::vector<std::string> AttributeNames(const XmlObject& element);

}  // namespace fixture
