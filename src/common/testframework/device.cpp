/*
 * Implements the common behaviour of devices: owning tests and diagnoses, streaming, describing
 * themselves as XML and running tests by name. AddTest and AddDiagnosis keep names unique by
 * dropping the older entry, and RunTest and CancelTest look the test up by that name. ToXml writes
 * the basic attributes, then Describe lets the concrete device add its part through DoID. Outside
 * a catalog, Initialize and Uninitialize bracket both describing and running. Events go to the
 * global test component when there is one.
 */
#include "common/testframework/device.h"

#include <algorithm>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/diagnosis.h"
#include "common/testframework/test.h"
#include "common/testframework/testcomponent.h"
#include "common/testframework/tickclock.h"

namespace {

// The name with the smallest free number appended; the name alone while a catalog is
// built or without a component.
std::string NumberedName(const std::string& stripped)
{
    // While a catalog is built, "disk3" with its digits stripped stays plain "disk".
    TestComponent* component = GetTestComponent();
    if (component == nullptr || component->IsBuildingCatalog())
        return stripped;
    return component->FreeNumberedName(stripped);
}

// Removes every entry other than item that carries item's name (exact comparison).
template <class List, class Item>
void EraseOthersNamed(List& list, const Item* item)
{
    // The item itself is spared by address, since its own name would match.
    std::erase_if(list, [item](const auto& entry) {
        return entry != nullptr && entry.get() != item && entry->GetName() == item->GetName();
    });
}

// Returns a pointer the list still owns, or null when no entry has the name; the comparison is
// case-sensitive.
template <class List>
auto FindByName(const List& list, const std::string& name) -> decltype(list.front().get())
{
    for (const auto& entry : list)
        if (entry != nullptr && entry->GetName() == name)
            return entry.get();
    return nullptr;
}

// The stream holds a 64-bit count followed by that many pointers. Reading appends to what the list
// already holds and drops null pointers, so the list can end up shorter than the count.
template <class T>
void StreamOwnedPointers(ptstream& stream, bool storing, std::vector<std::unique_ptr<T>>& list)
{
    if (storing) {
        optstream& out = stream.AsWriter();
        out << static_cast<std::uint64_t>(list.size());
        for (const auto& entry : list)
            out.WritePointer(entry.get());
        return;
    }
    iptstream& in = stream.AsReader();
    std::uint64_t count = 0;
    in >> count;
    for (std::uint64_t i = 0; i < count; ++i)
        if (T* entry = in.ReadOwnedPointer<T>())
            list.emplace_back(entry);
}

}  // namespace

std::string StripTrailingDigits(const std::string& name)
{
    // For "sda12" the last non-digit is at index 2, so the first three characters, "sda", are
    // kept. npos means there is no such character, and the name is returned whole.
    const std::size_t last = name.find_last_not_of("0123456789");
    if (last == std::string::npos)
        return name;
    return name.substr(0, last + 1);
}

Device::Device() = default;

// description_ is initialized from caption_, which works because caption_ is declared before it in
// the class.
Device::Device(const std::string& name, bool uniquify)
    : name_(name), caption_(Translate("Device")), description_(caption_)
{
    if (!uniquify)
        return;
    // The number is replaced even when the given name is free, so callers must use GetName
    // afterwards rather than the name they passed.
    name_ = NumberedName(StripTrailingDigits(name));
    if (name_ != name)
        LogMessage("Device name changed from %s to %s\n", name.c_str(), name_.c_str());
}

// The atomic busy flag cannot be copied directly, so its current value is loaded. The lists are
// dereferenced without a check because AddTest, AddDiagnosis and the stream reader all keep nulls
// out.
Device::Device(const Device& other)
    : Persistent(other), name_(other.name_), busy_(other.busy_.load()), caption_(other.caption_),
      description_(other.description_), interfaces_(other.interfaces_)
{
    for (const auto& test : other.tests_)
        tests_.emplace_back(static_cast<Test*>(test->Clone()));
    for (const auto& diagnosis : other.diagnoses_)
        diagnoses_.emplace_back(static_cast<Diagnosis*>(diagnosis->Clone()));
}

// Defined here, where Test and Diagnosis are complete types, as deleting them through unique_ptr
// requires; the header only declares them.
Device::~Device() = default;

std::uint32_t Device::GetVersion() const
{
    return 0;
}

// The order of the fields is the stream format and must be the same in both directions. Device
// class and properties are not streamed.
void Device::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    StreamField(stream, storing, name_);
    // Only a run holds the busy flag; a device saved while busy must not come back
    // with every test blocked.
    bool busy = storing && busy_;
    // When reading, the flag is taken from the stream to keep the position right and then
    // discarded; busy_ keeps its value.
    StreamField(stream, storing, busy);
    StreamField(stream, storing, caption_);
    StreamField(stream, storing, description_);
    StreamOwnedPointers(stream, storing, tests_);
    StreamObjects(stream, storing, interfaces_);
    StreamOwnedPointers(stream, storing, diagnoses_);
}

std::string Device::GetDeviceType() const
{
    return deviceClass_.empty() ? "device" : deviceClass_;
}

void Device::Initialize() {}

void Device::Uninitialize() {}

void Device::DeviceAction(XmlObject& /*command*/) {}

void Device::AddTest(Test* test)
{
    if (test == nullptr)
        return;
    // Ownership is taken before anything can throw, so the test is freed if DefineParameters
    // fails. The older test of that name is already gone by then.
    std::unique_ptr<Test> owned(test);
    EraseOthersNamed(tests_, test);
    test->DefineParameters();
    tests_.push_back(std::move(owned));
}

void Device::AddTestWithXml(Test* test, XmlObject& parent)
{
    // AddTest has to come first, because it defines the parameters before the test is turned into
    // XML.
    AddTest(test);
    if (test != nullptr)
        parent.AddChild(XmlObject(test->ToXml()));
}

Test* Device::FindTest(const std::string& name) const
{
    return FindByName(tests_, name);
}

void Device::AddDiagnosis(Diagnosis* diagnosis)
{
    if (diagnosis == nullptr)
        return;
    std::unique_ptr<Diagnosis> owned(diagnosis);
    EraseOthersNamed(diagnoses_, diagnosis);
    diagnoses_.push_back(std::move(owned));
}

Diagnosis* Device::FindDiagnosis(const std::string& name) const
{
    return FindByName(diagnoses_, name);
}

void Device::AddInterface(const std::string& name, const std::string& caption, const std::string& description,
                          std::int32_t role)
{
    interfaces_.emplace_back(name, caption, description, role);
}

void Device::AddProperty(DeviceProperty* property)
{
    // A null is stored as well; Describe skips it.
    properties_.emplace_back(property);
}

void Device::SendEvent(const std::string& caption, const std::string& description)
{
    if (TestComponent* component = GetTestComponent())
        component->SendEvent(caption, description);
}

std::string Device::GetDisplayText() const
{
    return caption_.empty() ? name_ : caption_;
}

std::uint64_t Device::GetTickStamp()
{
    return TickCount64();
}

double Device::GetElapsedSeconds(std::uint64_t stamp)
{
    // The clock counts milliseconds: a stamp of 1000 read at 3500 gives 2.5 seconds.
    return static_cast<double>(TickCount64() - stamp) / 1000.0;
}

namespace {

// The "Device Discovered" description: the display text, and the description when it
// is not already part of it.
std::string DiscoveryText(const std::string& displayText, const std::string& description)
{
    // "Disk 1" with "SATA drive" gives "Disk 1 - SATA drive"; a new device, whose caption and
    // description are both "Device", gives just "Device".
    if (description.empty() || displayText.find(description) != std::string::npos)
        return displayText;
    return displayText + " - " + description;
}

[[noreturn]] void ThrowTestNotFound(const std::string& testName, bool applyCatalog)
{
    PmrError error("Test not found", testName, "");
    if (applyCatalog)
        error.ApplyErrorCatalog("frontEnd", "frontEnd");
    throw error;
}

}  // namespace

void Device::Describe(XmlObject& element, bool catalog)
{
    if (!catalog)
        Initialize();
    // DoID runs before the steps below, so properties, interfaces and diagnoses it adds are still
    // included, as is a caption it changes in the event text.
    DoID(element, catalog);
    for (const auto& property : properties_)
        if (property != nullptr)
            element.AddProperty(property->name, property->caption, property->value);
    for (const Interface& entry : interfaces_) {
        XmlObject child;
        child.SetName("interface");
        child.SetAttribute("name", entry.GetName());
        child.SetAttribute("caption", entry.GetCaption());
        child.SetAttribute("description", entry.GetDescription());
        // The role attribute is left out when the role has no text.
        const std::string role = entry.GetRoleText();
        if (!role.empty())
            child.SetAttribute("role", role);
        element.AddChild(std::move(child));
    }
    const std::string eventText = DiscoveryText(GetDisplayText(), description_);
    element.SetAttribute("diagnosable", diagnoses_.empty() ? "0" : "1");
    SendEvent(Translate("Device Discovered"), eventText);
    if (!catalog)
        Uninitialize();
}

std::string Device::ToXml(bool catalog)
{
    XmlObject element;
    element.SetName("device");
    element.SetAttribute("name", name_);
    element.SetAttribute("class", GetDeviceType());
    element.SetAttribute("caption", caption_);
    element.SetAttribute("description", description_);
    try {
        Describe(element, catalog);
    } catch (const PmrError& error) {
        PmrError described(error);
        // The caught error is const, so a copy takes the catalog texts, looked up under the device
        // type. The element keeps whatever was added before the failure; exceptions other than
        // PmrError pass through.
        described.ApplyErrorCatalog(GetDeviceType(), "ID");
        element.AddChild(described.ToXml());
    }
    return element.ToString();
}

std::string Device::RunTest(XmlObject& command)
{
    const std::string testName = command.GetAttribute("test");
    Test* test = FindTest(testName);
    // An unknown name throws before any event is sent or the device is initialized.
    if (test == nullptr)
        ThrowTestNotFound(testName, true);
    const std::string testText = test->GetCaption().empty() ? test->GetName() : test->GetCaption();
    const std::string runText = GetDisplayText() + " - " + testText;
    SendEvent(Translate("Test Started"), runText);
    Initialize();
    std::string result = test->Execute(command);
    Uninitialize();
    // The result is parsed only for the closing event, which carries the translated state and the
    // result's text after a semicolon; the caller gets the text unchanged.
    const XmlObject parsed(result);
    SendEvent(Translate("Test") + " " + Translate(parsed.GetAttribute("currentState")),
              runText + ";" + parsed.GetText());
    return result;
}

void Device::CancelTest(const XmlObject& command)
{
    const std::string testName = command.GetAttribute("test");
    Test* test = FindTest(testName);
    // Unlike RunTest, this error is thrown without the error catalog applied.
    if (test == nullptr)
        ThrowTestNotFound(testName, false);
    test->Cancel();
}
