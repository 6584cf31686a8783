/*
 * Builds a small component with predictable behaviour for exercising the test framework. A
 * device's named constructor attaches one test per outcome plus a diagnosis, handing itself to
 * each as their device. ID() replaces the component's device list with two such devices, while
 * Catalog() describes a temporary one and leaves the list alone. Start, Stop and the wait test
 * write to file-level atomics, which the exported functions read, possibly from another thread.
 */
#include "fixturecomponent.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

#include "common/foundation/classregistry.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/booleanparameter.h"
#include "common/testframework/device.h"
#include "common/testframework/diagnosis.h"
#include "common/testframework/numericparameter.h"
#include "common/testframework/test.h"

namespace {

// Both counters only go up and belong to the library, not to a component, so a caller should
// compare with an earlier reading instead of expecting zero.
std::atomic<int> starts{0};
std::atomic<int> stops{0};
// Set by the wait test and not cleared again, so it marks the first wait run in the process;
// during a second run it is already true.
std::atomic<bool> waitStarted{false};

// The operations every fixture test shares; Outcome is its one try.
template <class Self>
class FixtureTest : public Test {
public:
    FixtureTest() = default;
    FixtureTest(const char* name, Device* device) : Test(name, device) {}
    FixtureTest(const FixtureTest& other) = default;

    // No test built on this template overrides this, so their streamed form is exactly what Test
    // writes.
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override
    {
        Test::Serialize(stream, storing, version);
    }
    // The cast to Self makes RebuildFrom destroy and copy-construct the concrete class. An object
    // of another class, or the object itself, leaves this one unchanged.
    void CopyFrom(const Persistent& other) override { RebuildFrom(static_cast<Self&>(*this), other); }
    Persistent* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

class PassTest : public FixtureTest<PassTest> {
public:
    PassTest() = default;
    explicit PassTest(Device* device) : FixtureTest("pass", device) { caption = "Always passes"; }
    std::string GetClassName() const override { return "PassTest"; }
    bool Run(XmlObject& /*command*/) override { return true; }
};

class FailTest : public FixtureTest<FailTest> {
public:
    FailTest() = default;
    explicit FailTest(Device* device) : FixtureTest("fail", device) {}
    std::string GetClassName() const override { return "FailTest"; }
    bool Run(XmlObject& /*command*/) override { return false; }
};

class PmrErrorTest : public FixtureTest<PmrErrorTest> {
public:
    PmrErrorTest() = default;
    explicit PmrErrorTest(Device* device) : FixtureTest("pmrError", device) {}
    std::string GetClassName() const override { return "PmrErrorTest"; }
    bool Run(XmlObject& /*command*/) override { throw PmrError("Fixture failure", "as designed"); }
};

class StdErrorTest : public FixtureTest<StdErrorTest> {
public:
    StdErrorTest() = default;
    explicit StdErrorTest(Device* device) : FixtureTest("stdError", device) {}
    std::string GetClassName() const override { return "StdErrorTest"; }
    // Throws a plain standard exception instead of a PmrError, so a caller's handling of errors
    // from outside the framework is exercised too.
    bool Run(XmlObject& /*command*/) override { throw std::runtime_error("fixture runtime error"); }
};

// Passes when "count" (0 to 10) equals "expect".
class ParameterTest : public FixtureTest<ParameterTest> {
public:
    ParameterTest() = default;
    explicit ParameterTest(Device* device) : FixtureTest("param", device) {}
    // The members are listed by hand: a parameter added to this class must be added here as well,
    // or a clone starts with a default-constructed one.
    ParameterTest(const ParameterTest& other) : FixtureTest(other), count_(other.count_), expect_(other.expect_) {}
    std::string GetClassName() const override { return "ParameterTest"; }
    // Both parameters are defined with 1, so the test passes as it stands; a count of 3 against an
    // expect of 1 fails.
    void DefineParameters() override
    {
        count_.Define("count", "Count", "How many", 1, 0, 10);
        expect_.Define("expect", "Expected", "The count expected", 1, 0, 10);
        // The addresses of members are handed over, so the parameters must live as long as the
        // test that lists them.
        AddParameter(&count_);
        AddParameter(&expect_);
    }
    bool Run(XmlObject& /*command*/) override { return count_.GetValue() == expect_.GetValue(); }

private:
    NumericParameter<int> count_;
    NumericParameter<int> expect_;
};

// Asks the operator; passes when the first button is chosen.
class PromptTest : public FixtureTest<PromptTest> {
public:
    // Both constructors set the flag, because an object made without a device does not pass
    // through the other one.
    PromptTest() { interactive = true; }
    explicit PromptTest(Device* device) : FixtureTest("prompt", device) { interactive = true; }
    std::string GetClassName() const override { return "PromptTest"; }
    bool Run(XmlObject& /*command*/) override { return PromptButtons("Is the light on?", "Yes", "No") == 0; }
};

// The first try runs until the test is cancelled from another thread, then fails, so
// the harness's check before the next try ends the run as cancelled.
class WaitTest : public FixtureTest<WaitTest> {
public:
    WaitTest() = default;
    explicit WaitTest(Device* device) : FixtureTest("wait", device) {}
    std::string GetClassName() const override { return "WaitTest"; }
    bool Run(XmlObject& /*command*/) override
    {
        // Raised before the loop, so a thread that polls FixtureWaitStarted() sends its cancel
        // only once a try is really running.
        waitStarted = true;
        // Bounds the wait at 20 seconds if no cancel arrives. The try returns false then too, so
        // the result alone does not tell a cancel from a timeout.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!IsCanceled() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        return false;
    }
};

class FixtureDiagnosis : public Diagnosis {
public:
    FixtureDiagnosis() = default;
    explicit FixtureDiagnosis(Device* device) : Diagnosis("check", device) { SetCaption("Fixture check"); }
    FixtureDiagnosis(const FixtureDiagnosis& other) = default;
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override
    {
        Diagnosis::Serialize(stream, storing, version);
    }
    void CopyFrom(const Persistent& other) override { RebuildFrom(*this, other); }
    std::string GetClassName() const override { return "FixtureDiagnosis"; }
    Persistent* Clone() const override { return new FixtureDiagnosis(*this); }
    void Run(XmlObject& /*command*/, XmlObject& result) override
    {
        result.SetAttribute("currentState", "passed");
        MakeInfo(result, "All is well");
    }
};

class FixtureDevice : public Device {
public:
    FixtureDevice() = default;
    // The true asks Device for a unique name, which is how two devices both built as "fixture"
    // become "fixture0" and "fixture1". A default-constructed device gets none of the tests, the
    // diagnosis or the interface added here.
    explicit FixtureDevice(const std::string& name) : Device(name, true)
    {
        deviceClass_ = "fixture";
        SetCaption("Fixture device");
        SetDescription("A device of the test fixture");
        AddTest(new PassTest(this));
        AddTest(new FailTest(this));
        AddTest(new PmrErrorTest(this));
        AddTest(new StdErrorTest(this));
        AddTest(new ParameterTest(this));
        AddTest(new PromptTest(this));
        AddTest(new WaitTest(this));
        AddDiagnosis(new FixtureDiagnosis(this));
        AddInterface("fixtureBus", "Fixture bus", "The bus the fixture sits on", Interface::kParent);
    }
    FixtureDevice(const FixtureDevice& other) = default;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override
    {
        Device::Serialize(stream, storing, version);
    }
    void CopyFrom(const Persistent& other) override { RebuildFrom(*this, other); }
    std::string GetClassName() const override { return "FixtureDevice"; }
    Persistent* Clone() const override { return new FixtureDevice(*this); }
    // The catalog flag is ignored, so the slot property appears in catalog and discovery
    // descriptions alike.
    void DoID(XmlObject& element, bool /*catalog*/) override { element.AddProperty("slot", "Slot", "7"); }
    // The command's "action" chooses a failure of each kind that can leave a handler.
    void DeviceAction(XmlObject& command) override
    {
        // A missing action reads as an empty string, matches no branch and lets the handler return
        // normally, as does an unknown one.
        const std::string action = command.GetAttribute("action", "");
        if (action == "error") {
            throw PmrError("Fixture action failed", "as designed", "");
        }
        if (action == "warning") {
            throw PmrWarning("Fixture action warning", "as designed");
        }
        if (action == "std") {
            throw std::runtime_error("fixture action runtime error");
        }
        if (action == "other") {
            // An int is not derived from std::exception, so a handler for that type misses it and
            // only catch (...) or catch (int) stops it.
            throw 42;
        }
    }
};

}  // namespace

// Each class here that reports its own GetClassName() has a line; a new one needs its own. The
// FixtureTest template is only a base and is not registered.
PCITEST_REGISTER_CLASS(FixtureComponent)
PCITEST_REGISTER_CLASS(FixtureDevice)
PCITEST_REGISTER_CLASS(FixtureDiagnosis)
PCITEST_REGISTER_CLASS(PassTest)
PCITEST_REGISTER_CLASS(FailTest)
PCITEST_REGISTER_CLASS(PmrErrorTest)
PCITEST_REGISTER_CLASS(StdErrorTest)
PCITEST_REGISTER_CLASS(ParameterTest)
PCITEST_REGISTER_CLASS(PromptTest)
PCITEST_REGISTER_CLASS(WaitTest)

int FixtureStartCount()
{
    return starts;
}

int FixtureStopCount()
{
    return stops;
}

bool FixtureWaitStarted()
{
    return waitStarted;
}

FixtureComponent::~FixtureComponent() = default;

void FixtureComponent::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    TestComponent::Serialize(stream, storing, version);
    // One call serves reading and writing, so its place after the base's members is part of the
    // stream layout. failCatalog_ is not streamed.
    StreamField(stream, storing, note_);
}

void FixtureComponent::CopyFrom(const Persistent& other)
{
    RebuildFrom(*this, other);
}

std::string FixtureComponent::GetClassName() const
{
    return "FixtureComponent";
}

Persistent* FixtureComponent::Clone() const
{
    return new FixtureComponent(*this);
}

void FixtureComponent::Start()
{
    ++starts;
}

void FixtureComponent::Stop()
{
    ++stops;
}

void FixtureComponent::DiagRunBegin(XmlObject& diagRun)
{
    // Only the exact text "1" arms the failure. Each call overwrites the flag, so a diagRun
    // without the attribute disarms one left over.
    failCatalog_ = diagRun.GetAttribute("failCatalog", "") == "1";
}

std::string FixtureComponent::Catalog()
{
    XmlObject result;
    result.SetName("catResult");
    FixtureDevice device("fixture");
    result.AddChild(XmlObject(device.ToXml(true)));
    if (failCatalog_) {
        // Cleared before the throw, so one armed run fails a single catalog and the next call
        // succeeds.
        failCatalog_ = false;
        throw PmrError("Fixture catalog failed", "as designed", "");
    }
    return result.ToString();
}

std::string FixtureComponent::ID()
{
    // Clearing first keeps repeated discovery at two devices; without it a second call would leave
    // four.
    DeleteDevices();
    for (int i = 0; i < 2; ++i) {
        InsertDevice(std::make_unique<FixtureDevice>("fixture"));
    }
    XmlObject result;
    result.SetName("idResult");
    AppendDevices(result, GetDevices());
    return result.ToString();
}
