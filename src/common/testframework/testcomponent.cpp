/*
 * Turns a host command in XML into an XML answer and owns the devices that do the work.
 * ExecuteCommand parses the text, Dispatch picks the handler by name, and device commands find
 * their target through FindDevice. PmrErrors become answers at two levels: RunTest and
 * RunDiagnosis build a failed result of their own, and ExecuteCommand converts those that remain.
 * Events and updates travel the other way, through SendToHost, which needs a registered callback.
 */
#include "common/testframework/testcomponent.h"

#include <stdexcept>
#include <utility>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/systime.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/wellformedtext.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/device.h"
#include "common/testframework/exports.h"
#include "common/testframework/searchdevice.h"
#include "common/testframework/test.h"

namespace {

constexpr std::int16_t kReadyPollMs = 3000;

XmlObject Element(const std::string& name)
{
    XmlObject element;
    element.SetName(name);
    return element;
}

// The error's own XML form, parsed back into an element.
XmlObject ErrorElement(const PmrError& error)
{
    return XmlObject(error.ToString());
}

PmrError DeviceNotFound(const std::string& deviceName)
{
    return PmrError("Device not found", deviceName, "");
}

// Used where a missing device fails a run; CancelTest answers with the plain error instead.
PmrError CatalogedDeviceNotFound(const std::string& deviceName)
{
    PmrError error = DeviceNotFound(deviceName);
    error.ApplyErrorCatalog("frontEnd", "frontEnd");
    return error;
}

// Clears the building-catalog flag however the catalog ends.
class CatalogScope {
public:
    // Holds a reference, so the flag must outlive the scope.
    explicit CatalogScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~CatalogScope() { flag_ = false; }
    CatalogScope(const CatalogScope&) = delete;
    CatalogScope& operator=(const CatalogScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

bool DeviceNameOrder::operator()(const Device* a, const Device* b) const
{
    // Two devices with equal names count as the same entry, which is how the set refuses
    // duplicates. A device's name must not change while it is in the set, or lookups go astray.
    return NaturalCompare(a->GetName(), b->GetName()) < 0;
}

TestComponent::TestComponent() = default;

TestComponent::TestComponent(const TestComponent& other)
    : Persistent(other), buildingCatalog_(other.buildingCatalog_), callback_(other.callback_), name_(other.name_)
{
    for (const Device* device : other.devices_) {
        // The copy gets its own devices. A clone that is not a Device stays with this pointer and
        // is deleted at the end of the turn.
        std::unique_ptr<Persistent> copy(device->Clone());
        if (auto* cloned = dynamic_cast<Device*>(copy.get())) {
            // Ownership leaves the first pointer before the second takes it, so the clone is never
            // deleted twice.
            copy.release();
            InsertDevice(std::unique_ptr<Device>(cloned));
        }
    }
}

TestComponent::~TestComponent()
{
    DeleteDevices();
    callback_ = nullptr;
}

std::uint32_t TestComponent::GetVersion() const
{
    return 0;
}

void TestComponent::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        // The count goes first in a fixed 64-bit form, so the stream does not depend on the
        // platform's size type. The devices and then the name follow, and reading expects that
        // order.
        out << static_cast<std::uint64_t>(devices_.size());
        for (Device* device : devices_) {
            out.WritePointer(device);
        }
        out << name_;
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    // The set is not cleared first, so a component that already holds a device of the same name
    // makes the read throw.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::unique_ptr<Device> device(in.ReadOwnedPointer<Device>());
        // A written set never holds two devices of one name; dropping the second would
        // leave what the rest of the stream links to it dangling.
        if (device && !InsertDevice(std::move(device))) {
            throw std::runtime_error("the component stream holds two devices of one name");
        }
    }
    in >> name_;
}

void TestComponent::Start() {}

void TestComponent::Stop() {}

std::string TestComponent::ExecuteCommand(const char* commandText)
{
    XmlObject command;
    // Parsing happens outside the try block, so what it throws goes to the caller and not into an
    // error answer.
    command.Parse(commandText);
    const std::string componentAttribute = command.GetAttribute("component", "");
    try {
        return Dispatch(command, componentAttribute);
    } catch (const PmrError& error) {
        return ErrorAnswer(error, componentAttribute);
    }
}

std::string TestComponent::Dispatch(XmlObject& command, const std::string& componentAttribute)
{
    const std::string& name = command.GetName();
    // Command names match without regard to case, so "RUNTEST" works like "runTest".
    auto is = [&name](const char* commandName) { return CompareNoCase(name, commandName) == 0; };
    if (is("catalog")) {
        return CatalogCommand();
    }
    if (is("id")) {
        // The event goes out before the work. Without a callback it throws, ID is not called, and
        // the host gets the error element.
        SendEvent(Translate("Device Discovery Started"), "");
        return ID();
    }
    if (is("runTest")) {
        std::string answer = RunTest(command);
        if (answer.find("failed") != std::string::npos) {
            CreateTestComponentFailureLogFile(componentAttribute.c_str());
        }
        return answer;
    }
    if (is("cancelTest")) {
        return CancelTest(command);
    }
    if (is("runDiagnosis")) {
        return RunDiagnosis(command);
    }
    if (is("deviceAction")) {
        DeviceAction(command);
        return "";
    }
    if (is("getDiagVersion")) {
        return VersionLine();
    }
    if (is("diagRunBegin") || is("diagRunEnd")) {
        // The handlers receive the nested diagRun element, not the command. If there is none, the
        // command is accepted and does nothing.
        if (XmlObject* diagRun = command.SelectFirst("diagRun")) {
            if (is("diagRunBegin")) {
                DiagRunBegin(*diagRun);
            } else {
                DiagRunEnd(*diagRun);
            }
        }
        return "";
    }
    // ExecuteCommand catches this and answers with the error element.
    throw PmrError("Invalid Command", name, "");
}

std::string TestComponent::CatalogCommand()
{
    // Declared before the event is sent, so the flag is also reset when sending or cataloging
    // throws.
    CatalogScope scope(buildingCatalog_);
    SendEvent(Translate("Building Catalog"), "");
    return Catalog();
}

// The error element is answered even when the "Error" event cannot reach the host, so
// a host without a callback still learns what went wrong.
std::string TestComponent::ErrorAnswer(const PmrError& error, const std::string& componentAttribute) const
{
    const XmlObject element = ErrorElement(error);
    // Joins code, key and text, so code 12, key "abc" and text "No disk" give "12 - abc;No disk".
    const std::string description =
        element.GetAttribute("errorCode", "") + " - " + element.GetAttribute("key", "") + ";" + element.GetText();
    try {
        SendEvent(Translate("Error"), description);
    } catch (const PmrWarning& sendFailure) {
        LogMessage("Error event not sent: %s\n", sendFailure.caption.c_str());
    }
    CreateTestComponentFailureLogFile(componentAttribute.c_str());
    return element.ToString();
}

std::string TestComponent::RunTest(XmlObject& command)
{
    const std::string deviceName = command.GetAttribute("device", "");
    const std::string testName = command.GetAttribute("test", "");
    const std::string component = command.GetAttribute("component", "");
    try {
        Device* device = FindDevice(deviceName);
        if (device == nullptr) {
            // Thrown inside the try block so that a missing device and an error from the device
            // end in the same failed result below.
            throw CatalogedDeviceNotFound(deviceName);
        }
        return device->RunTest(command);
    } catch (const PmrError& error) {
        XmlObject result = Element("testResult");
        result.SetAttribute("device", deviceName);
        result.SetAttribute("test", testName);
        result.SetAttribute("component", component);
        // Dispatch looks for this word in the answer and then writes the failure log, so errors
        // caught here are logged as well.
        result.SetAttribute("currentState", "failed");
        result.AddChild(ErrorElement(error));
        return result.ToString();
    }
}

std::string TestComponent::CancelTest(XmlObject& command)
{
    const std::string deviceName = command.GetAttribute("device", "");
    const std::string testName = command.GetAttribute("test", "");
    Device* device = FindDevice(deviceName);
    if (device == nullptr) {
        XmlObject result = Element("testResult");
        result.SetAttribute("device", deviceName);
        result.SetAttribute("test", testName);
        result.SetAttribute("component", command.GetAttribute("component", ""));
        result.AddChild(ErrorElement(DeviceNotFound(deviceName)));
        return result.ToString();
    }
    device->CancelTest(command);
    // Looked up only after the cancel has been passed on, to report the loop and record the test
    // has reached. A test the device does not know gives 0 for both.
    const Test* test = device->FindTest(testName);
    XmlObject output = Element("diagOutput");
    output.SetAttribute("loop", test != nullptr ? test->GetLoop() : 0);
    output.SetAttribute("recordNum", test != nullptr ? test->GetRecordNum() : 0);
    output.SetAttribute("type", "cancelTest");
    output.SetAttribute("status", Translate("Success"));
    return output.ToString();
}

std::string TestComponent::RunDiagnosis(XmlObject& command)
{
    const std::string deviceName = command.GetAttribute("device", "");
    const std::string component = command.GetAttribute("component", "");
    try {
        Device* device = FindDevice(deviceName);
        if (device == nullptr) {
            throw CatalogedDeviceNotFound(deviceName);
        }
        return device->RunDiagnosis(command);
    } catch (const PmrError& error) {
        // The error is turned into an answer here, so it does not reach ErrorAnswer and no "Error"
        // event is sent for it.
        XmlObject output = Element("diagOutput");
        output.SetAttribute("type", "diagnosisResult");
        output.SetAttribute("component", component);
        output.SetAttribute("device", deviceName);
        output.SetAttribute("currentState", "failed");
        output.AddChild(ErrorElement(error));
        return output.ToString();
    }
}

void TestComponent::DeviceAction(XmlObject& command)
{
    // An unknown device is passed over without an error; the host gets the same empty answer
    // either way.
    if (Device* device = FindDevice(command.GetAttribute("device", ""))) {
        device->DeviceAction(command);
    }
}

void TestComponent::DiagRunBegin(XmlObject& /*diagRun*/) {}

void TestComponent::DiagRunEnd(XmlObject& /*diagRun*/) {}

void TestComponent::AppendDevices(XmlObject& parent, const DeviceSet& devices)
{
    // The set's order decides the order of the elements, so devices appear sorted by name.
    for (Device* device : devices) {
        parent.AddChild(XmlObject(device->ToXml(false)));
    }
}

Device* TestComponent::FindDevice(const std::string& name) const
{
    // The set compares device pointers, so the name is wrapped in a temporary device whose address
    // serves only for this search. The component keeps ownership of the device returned.
    SearchDevice key(name);
    const auto it = devices_.find(&key);
    return it == devices_.end() ? nullptr : *it;
}

std::string TestComponent::FreeNumberedName(const std::string& prefix)
{
    // A reference to the stored number, so the next search for this prefix resumes here and does
    // not try the lower numbers again.
    unsigned& n = firstFree_[prefix];
    // With "Disk0" and "Disk1" present, a search from 0 tries three names and returns "Disk2". The
    // name is not reserved: until a device with it is inserted, the next call returns it again.
    while (++namingLookups_, FindDevice(prefix + std::to_string(n)) != nullptr)
        ++n;
    return prefix + std::to_string(n);
}

bool TestComponent::InsertDevice(std::unique_ptr<Device> device)
{
    if (!devices_.insert(device.get()).second) {
        return false;
    }
    // Given up only once the set holds the pointer. If the name is taken or the insertion throws,
    // the unique_ptr still owns the device and deletes it.
    device.release();
    return true;
}

void TestComponent::DeleteDevices()
{
    for (Device* device : devices_) {
        delete device;
    }
    // Must follow the loop at once: the set holds dangling pointers until then, and a lookup would
    // read deleted names.
    devices_.clear();
    // Numbering starts over, since the names it had skipped are free again.
    firstFree_.clear();
}

std::string TestComponent::SendToHost(const std::string& text) const
{
    if (callback_ == nullptr) {
        throw PmrError("Event callback not registered!", "", "");
    }
    // The text passed in lives only until this call returns, so the callback must not keep the
    // pointer.
    char* answer = callback_(WellFormedXmlText(text).c_str());
    std::string copy = answer != nullptr ? answer : "";
    // The answer becomes this function's to free, so the callback must return null or a block made
    // with new[]. It is copied first.
    delete[] answer;
    return copy;
}

void TestComponent::SendEvent(const std::string& caption, const std::string& description) const
{
    XmlObject event = Element("diagEvent");
    event.SetAttribute("component", name_);
    event.SetAttribute("caption", caption);
    event.SetAttribute("description", description);
    SendToHost(event.ToString());
}

void TestComponent::WaitUntilReady(const Device* device, const std::function<bool()>& ready,
                                   const std::string& resource, std::int32_t timeoutSeconds) const
{
    // A resource that is ready at once causes no update at all.
    if (ready()) {
        return;
    }
    // One try per started period of 3 s, in wrapping 32-bit arithmetic.
    const auto tries =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(timeoutSeconds) * 1000U + 2999U) / kReadyPollMs;
    const std::string initializing = Translate("Initializing");
    // A timeout of 10 s gives (10000 + 2999) / 3000 = 4 tries, so up to 12 s of sleep; 0 s gives
    // none. Readiness is asked before each update, so the loop ends at the first check that
    // succeeds.
    for (std::int32_t done = 0; done < tries && !ready(); ++done) {
        SendToHost(MakeUpdate(device, resource, initializing));
        SleepMs(kReadyPollMs);
    }
    // Asked once more, so a resource that became ready during the last sleep is reported as
    // running and not as timed out. The caller learns of a timeout only through this update, as
    // nothing is returned or thrown for it.
    const std::string outcome = ready() ? Translate("running") : Translate("Initialization timeout");
    SendToHost(MakeUpdate(device, resource, outcome));
}

std::string TestComponent::MakeUpdate(const Device* device, const std::string& resource, const std::string& state) const
{
    XmlObject update = Element("diagUpdate");
    // Null is allowed for a resource that belongs to no device; the attribute is then left out.
    if (device != nullptr) {
        update.SetAttribute("device", device->GetName());
    }
    update.SetAttribute("name", resource);
    update.SetAttribute("resourceState", state);
    return update.ToString();
}
