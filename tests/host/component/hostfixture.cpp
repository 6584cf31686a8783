// A small component for the host program's tests: two devices that list their tests in
// their description, as a real component's devices do, so that pcidiag can run them.
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "common/foundation/classregistry.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/copyinplace.h"
#include "common/testframework/device.h"
#include "common/testframework/exports.h"
#include "common/testframework/test.h"
#include "common/testframework/testcomponent.h"

namespace {

// Supplies copying and cloning for the tests below. Each class passes itself as Self, so Clone
// makes an object of the concrete type; the static_casts are valid only if Self really is the
// class deriving from this one.
template <class Self>
class UnitTest : public Test {
public:
    UnitTest() = default;
    UnitTest(const char* name, Device* device) : Test(name, device) {}
    void CopyFrom(const Persistent& other) override { CopyInPlace(static_cast<Self&>(*this), other); }
    Persistent* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
};

class UnitPass : public UnitTest<UnitPass> {
public:
    UnitPass() = default;
    explicit UnitPass(Device* device) : UnitTest("pass", device) { caption = "Passes"; }
    std::string GetClassName() const override { return "UnitPass"; }
    bool Run(XmlObject& /*command*/) override
    {
        output << "all fine";
        return true;
    }
};

// Fails by throwing, so the error text travels in a PmrError and not in the output, unlike
// UnitWait and UnitStuck, which just return false.
class UnitFail : public UnitTest<UnitFail> {
public:
    UnitFail() = default;
    explicit UnitFail(Device* device) : UnitTest("fail", device) { caption = "Fails"; }
    std::string GetClassName() const override { return "UnitFail"; }
    bool Run(XmlObject& /*command*/) override { throw PmrError("Unit broken", "as designed", ""); }
};

class UnitAsk : public UnitTest<UnitAsk> {
public:
    // Both constructors set interactive, so a default-made object has it too. The captions of
    // UnitPass and UnitFail, in contrast, are set only by the constructor taking a device.
    UnitAsk() { interactive = true; }
    explicit UnitAsk(Device* device) : UnitTest("ask", device) { interactive = true; }
    std::string GetClassName() const override { return "UnitAsk"; }
    // Buttons count from 0 in the order given, so only "Yes" passes.
    bool Run(XmlObject& /*command*/) override { return PromptButtons("Is it on?", "Yes", "No") == 0; }
};

// Runs until it is cancelled (at most 20 s), then fails; the harness then reports the
// run as canceled before its next try.
class UnitWait : public UnitTest<UnitWait> {
public:
    UnitWait() = default;
    explicit UnitWait(Device* device) : UnitTest("wait", device) {}
    std::string GetClassName() const override { return "UnitWait"; }
    bool Run(XmlObject& /*command*/) override
    {
        // The steady clock keeps the limit at 20 s even if the system time is changed during the
        // run. Cancelling and running out of time both end in the same false, so the result alone
        // does not tell them apart.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!IsCanceled() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return false;
    }
};

// Runs for 20 s whatever happens: a run only a second Ctrl-C ends early.
class UnitStuck : public UnitTest<UnitStuck> {
public:
    UnitStuck() = default;
    explicit UnitStuck(Device* device) : UnitTest("stuck", device) {}
    std::string GetClassName() const override { return "UnitStuck"; }
    // Unlike UnitWait, the loop never looks at IsCanceled, so a cancel request has no effect on
    // it.
    bool Run(XmlObject& /*command*/) override
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return false;
    }
};

class UnitDevice : public Device {
public:
    UnitDevice() = default;
    explicit UnitDevice(const std::string& name) : Device(name, true) { SetCaption("Unit"); }
    UnitDevice(const UnitDevice& other) = default;
    void CopyFrom(const Persistent& other) override { CopyInPlace(*this, other); }
    std::string GetClassName() const override { return "UnitDevice"; }
    Persistent* Clone() const override { return new UnitDevice(*this); }
    // The catalog flag is ignored, so a catalog and a discovery list the same five tests in the
    // same order. Each test is created with this device as its own, which ties it to this object
    // and not to a copy.
    void DoID(XmlObject& element, bool /*catalog*/) override
    {
        AddTestWithXml(new UnitPass(this), element);
        AddTestWithXml(new UnitFail(this), element);
        AddTestWithXml(new UnitAsk(this), element);
        AddTestWithXml(new UnitWait(this), element);
        AddTestWithXml(new UnitStuck(this), element);
    }
};

class UnitComponent : public TestComponent {
public:
    UnitComponent() = default;
    UnitComponent(const UnitComponent& other) = default;
    void CopyFrom(const Persistent& other) override { CopyInPlace(*this, other); }
    std::string GetClassName() const override { return "UnitComponent"; }
    Persistent* Clone() const override { return new UnitComponent(*this); }
    // Describes a temporary device, so asking for the catalog leaves the component's own device
    // list as it was. The result is plain text and outlives the temporary.
    std::string Catalog() override
    {
        XmlObject result;
        result.SetName("catResult");
        UnitDevice device("unit");
        result.AddChild(XmlObject(device.ToXml(true)));
        return result.ToString();
    }
    std::string ID() override
    {
        // Clearing first makes discovery repeatable: a second call again ends with two devices,
        // not four.
        DeleteDevices();
        for (int i = 0; i < 2; ++i)
            InsertDevice(std::make_unique<UnitDevice>("unit"));
        XmlObject result;
        result.SetName("idResult");
        // The description is built from the stored devices, so they must be inserted before this.
        AppendDevices(result, GetDevices());
        return result.ToString();
    }
};

}  // namespace

// The names match what each GetClassName returns. The UnitTest template is absent because it is
// only a base and no class of its own; a new concrete test belongs in this list as well as in
// DoID.
PCITEST_REGISTER_CLASS(UnitComponent)
PCITEST_REGISTER_CLASS(UnitDevice)
PCITEST_REGISTER_CLASS(UnitPass)
PCITEST_REGISTER_CLASS(UnitFail)
PCITEST_REGISTER_CLASS(UnitAsk)
PCITEST_REGISTER_CLASS(UnitWait)
PCITEST_REGISTER_CLASS(UnitStuck)

namespace {

// Ignores the settings text. The new component is not kept here, so releasing it falls to whoever
// calls this.
TestComponent* CreateUnitComponent(const std::string& /*settings*/)
{
    return new UnitComponent();
}

}  // namespace

// Has to stay in this source file: the function has internal linkage and cannot be named from
// another one.
PCITEST_REGISTER_COMPONENT(&CreateUnitComponent)
