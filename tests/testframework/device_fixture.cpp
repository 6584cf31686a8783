/*
 * Installs a scripted component through the exported calls and lets each case decide how host,
 * device, test and diagnosis behave. ComponentScope writes a prototype to a stream file, passes
 * its name to Initialize, and undoes both on destruction. Texts reaching the callback are recorded
 * in the one Host, which its scopes reset at both ends. ManualClock replaces the tick source with
 * a process-wide counter.
 */
#include "device_fixture.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "common/foundation/classregistry.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/testframework/copyinplace.h"
#include "common/testframework/exports.h"
#include "common/testframework/tickclock.h"

namespace fixture {

void Component::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

std::string Component::Catalog()
{
    // The device is a temporary, so its name is in use only while this expression runs.
    return "<catResult device=\"" + ScriptedDevice(catalogDeviceName, true).GetName() + "\"/>";
}

Host& Host::Instance()
{
    static Host host;
    return host;
}

void Host::Reset()
{
    const std::lock_guard lock(mutex_);
    sent_.clear();
    responder_ = nullptr;
}

void Host::SetResponder(Responder responder)
{
    const std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<std::string> Host::Sent() const
{
    const std::lock_guard lock(mutex_);
    return sent_;
}

std::vector<XmlObject> Host::SentNamed(const std::string& name) const
{
    std::vector<XmlObject> found;
    // Sent() returns a copy, so the parsing runs without holding the lock.
    for (const std::string& text : Sent()) {
        XmlObject element(text);
        if (element.GetName() == name)
            found.push_back(element);
    }
    return found;
}

char* Host::Callback(const char* xml)
{
    Host& host = Instance();
    Responder responder;
    {
        const std::lock_guard lock(host.mutex_);
        host.sent_.emplace_back(xml);
        // Copied under the lock but called after it is released: a responder that calls Sent() or
        // SetResponder() would otherwise deadlock on this non-recursive mutex.
        responder = host.responder_;
    }
    if (!responder)
        return nullptr;
    const std::string answer = responder(XmlObject(std::string(xml)));
    // One extra byte holds the terminator, so "ok" takes three. The block is passed to the caller,
    // which has to release it.
    char* block = new char[answer.size() + 1];
    std::memcpy(block, answer.c_str(), answer.size() + 1);
    return block;
}

ComponentScope::ComponentScope(bool registerCallback)
{
    static std::atomic<int> counter{0};
    // The process id separates parallel test programs and the counter separates scopes within one.
    file_ = "fixture_component_" + std::to_string(getpid()) + "_" + std::to_string(counter++) + ".bin";
    {
        Component prototype;
        optstream out(file_);
        out.WritePointer(&prototype);
        // Closing explicitly brings a failed write to light here, before Initialize is given the
        // file.
        if (!out.Close())
            throw std::runtime_error("cannot write " + file_);
    }
    Host::Instance().Reset();
    Initialize(("<settings persistentFilename=\"" + file_ + "\" component=\"fixture\"/>").c_str());
    if (registerCallback) {
        SetCallback(&Host::Callback);
        FreeLastSetCallbackResult();
    }
}

ComponentScope::~ComponentScope()
{
    Uninitialize(nullptr);
    std::remove(file_.c_str());
    // Comes after Uninitialize, so texts sent during shutdown do not carry over into the next
    // scope.
    Host::Instance().Reset();
}

Component& ComponentScope::Get() const
{
    // The cast gives null both when no component is installed and when it is of another class.
    auto* component = dynamic_cast<Component*>(GetTestComponent());
    if (component == nullptr)
        throw std::logic_error("the fixture component is not installed");
    return *component;
}

void ScriptedDevice::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void ScriptedDevice::DoID(XmlObject& element, bool catalog)
{
    if (failDescription)
        throw PmrError("Description failed", "no such hardware", "");
    element.SetAttribute("described", catalog ? "catalog" : "discovery");
}

void ScriptedTest::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void ScriptedTest::DefineParameters()
{
    ++defineCalls;
    flag.Define("Flag", "Flag", "A flag", false);
    AddParameter(&flag);
}

bool ScriptedTest::Run(XmlObject& command)
{
    ++runs;
    busyDuringRun.push_back(GetDevice() != nullptr && GetDevice()->IsBusy());
    currentTryAttributes.push_back(command.GetAttribute("currentTry"));
    if (during)
        during(*this, runs);
    // runs is already counted up, so try 1 reads entry 0. With the script {Fail, Pass}, tries 1, 2
    // and 3 give Fail, Pass, Pass. The script must hold at least one entry, as size() - 1 would
    // wrap around on an empty one.
    const Outcome outcome = script[std::min<std::size_t>(runs - 1, script.size() - 1)];
    switch (outcome) {
    case Outcome::Pass:
        return true;
    case Outcome::Fail:
        return false;
    case Outcome::ThrowPmr:
        throw PmrError("Try failed", "try " + std::to_string(runs), "");
    case Outcome::ThrowFrontend:
        throw FrontendError("Bad request", "try " + std::to_string(runs));
    case Outcome::ThrowStd:
        throw std::runtime_error("boom");
    case Outcome::ThrowCString:
        throw "plain text";
    case Outcome::ThrowInt:
        throw 7;
    }
    return false;
}

void ScriptedDiagnosis::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void ScriptedDiagnosis::Run(XmlObject& /*command*/, XmlObject& result)
{
    // Throws before result is touched, so a failing diagnosis leaves no partial answer.
    if (throwStd)
        throw std::runtime_error("sensor gone");
    MakeInfo(result, "checked " + GetName());
    result.SetAttribute("currentState", state);
}

namespace {

// Shared by all ManualClock objects and not reset between them, so cases should rely on
// differences, not absolute values.
std::atomic<std::uint64_t> manualNow{1000};

std::uint64_t ManualTicks()
{
    return manualNow.load();
}

}  // namespace

ManualClock::ManualClock()
{
    SetTickSource(&ManualTicks);
}

ManualClock::~ManualClock()
{
    SetTickSource(nullptr);
}

void ManualClock::Advance(std::uint64_t milliseconds)
{
    // The addition is atomic, so time can advance while another thread reads the ticks.
    manualNow += milliseconds;
}

XmlObject Command(const std::string& text)
{
    return XmlObject(text);
}

std::vector<std::string> AttributeNames(const XmlObject& element)
{
    std::vector<std::string> names;
    for (auto a = element.AttributesBegin(); a != element.AttributesEnd(); ++a)
        names.emplace_back(a->GetName());
    return names;
}

}  // namespace fixture

namespace {
// Static objects, so their constructors run at program start, before a test case opens a
// ComponentScope.
const ClassRegistrar<fixture::Component> componentRegistrar;
const ClassRegistrar<fixture::ScriptedDevice> deviceRegistrar;
const ClassRegistrar<fixture::ScriptedTest> testRegistrar;
const ClassRegistrar<fixture::ScriptedDiagnosis> diagnosisRegistrar;
}  // namespace
