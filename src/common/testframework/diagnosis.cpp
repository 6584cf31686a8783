/*
 * Runs one diagnosis and turns its outcome into a diagnosisResult element. Execute names the
 * component, device and diagnosis, calls the derived class's Run, and converts what Run throws
 * into an error child with the state failed, so its caller need not handle those exceptions. Run
 * fills that same element through the Make builders, which append info, error, warning, file and
 * action children and leave currentState to Run.
 */
#include "common/testframework/diagnosis.h"

#include <exception>
#include <string>
#include <utility>

#include "common/foundation/localeformat.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/device.h"
#include "common/testframework/testcomponent.h"

namespace {

XmlObject NamedElement(const std::string& name)
{
    XmlObject element;
    element.SetName(name);
    return element;
}

std::string ComponentName()
{
    const TestComponent* component = GetTestComponent();
    return component != nullptr ? component->GetName() : std::string();
}

}  // namespace

Diagnosis::Diagnosis() = default;

Diagnosis::Diagnosis(const Diagnosis& other) = default;

Diagnosis::Diagnosis(std::string name, Device* device) : name_(std::move(name)), device_(device) {}

Diagnosis::~Diagnosis() = default;

std::uint32_t Diagnosis::GetVersion() const
{
    return 0;
}

// Reading and writing share one field order: name, device, caption, description. Changing it would
// misread streams written before. The error flag is not stored.
void Diagnosis::Serialize(ptstream& stream, bool storing, std::uint32_t /*version*/)
{
    StreamField(stream, storing, name_);
    if (storing)
        stream.AsWriter().WritePointer(device_);
    else
        stream.AsReader().ReadPointer(device_);
    StreamField(stream, storing, caption_);
    StreamField(stream, storing, description_);
}

std::string Diagnosis::GetDisplayText() const
{
    return caption_.empty() ? name_ : caption_;
}

XmlObject Diagnosis::Execute(XmlObject& command)
{
    const std::uint64_t stamp = Device::GetTickStamp();
    XmlObject result = NamedElement("diagnosisResult");
    // The live component's name wins; the command's attribute is used only when there is no
    // component.
    result.SetAttribute("component",
                        GetTestComponent() != nullptr ? ComponentName() : command.GetAttribute("component"));
    result.SetAttribute("device", device_ != nullptr ? device_->GetName() : command.GetAttribute("device"));
    result.SetAttribute("Diagnosis", name_);
    try {
        // Thrown inside the try so that a missing device is reported in the result like a failure
        // of Run, with "frontEnd" in place of the device type.
        if (device_ == nullptr)
            throw PmrError("Device not found", "", "");
        Run(command, result);
    } catch (const PmrError& error) {
        // The caught error is const, so the catalog is applied to a copy.
        PmrError recorded(error);
        if (device_ != nullptr)
            recorded.ApplyErrorCatalog(device_->GetDeviceType(), name_);
        else
            recorded.ApplyErrorCatalog("frontEnd", "frontEnd");
        AddFailure(result, recorded);
    } catch (const char* message) {
        AddInternalError(result, message != nullptr ? message : "", true);
    } catch (const std::string& message) {
        AddInternalError(result, message, true);
    } catch (const std::exception& exception) {
        AddInternalError(result, exception.what(), true);
    } catch (...) {
        // Nothing is known of such an exception, so the text ends after the diagnosis name.
        AddInternalError(result, "", false);
    }
    // Set after the handlers, so a failed run carries its duration too.
    result.SetAttribute("testTime", FormatDuration(Device::GetElapsedSeconds(stamp)));
    return result;
}

// Children that Run added before it threw stay in the result, ahead of this error.
void Diagnosis::AddFailure(XmlObject& result, const PmrError& error)
{
    result.AddChild(error.ToXml());
    result.SetAttribute("currentState", "failed");
}

void Diagnosis::AddInternalError(XmlObject& result, const std::string& message, bool withMessage)
{
    // For device disk0, diagnosis smart and message timeout the text is "disk0, smart, timeout".
    // Without a device it starts with the comma.
    std::string text = (device_ != nullptr ? device_->GetName() : std::string()) + ", " + name_;
    if (withMessage)
        text += ", " + message;
    PmrError error("Zephra Diagnostics internal error", text, "");
    error.ApplyErrorCatalog("frontEnd", "frontEnd");
    AddFailure(result, error);
}

const Device* Diagnosis::DeviceOr(const Device* device) const
{
    return device != nullptr ? device : device_;
}

void Diagnosis::MakeInfo(XmlObject& parent, const std::string& caption, const Device* device)
{
    XmlObject info = NamedElement("info");
    info.SetAttribute("component", ComponentName());
    info.SetAttribute("device", DeviceName(DeviceOr(device)));
    info.SetAttribute("caption", caption);
    parent.AddChild(std::move(info));
}

void Diagnosis::MakeError(XmlObject& parent, const std::string& caption, const std::string& text, const Device* device)
{
    // Raises the flag that HasError returns. Errors that Execute makes from exceptions do not pass
    // through here.
    error_ = true;
    PmrError error(caption, Translate(text), "");
    const Device* target = DeviceOr(device);
    error.ApplyErrorCatalog(target != nullptr ? target->GetDeviceType() : "frontEnd", name_);
    parent.AddChild(error.ToXml());
}

void Diagnosis::MakeWarning(XmlObject& parent, const std::string& caption, const std::string& text)
{
    parent.AddChild(PmrWarning(Translate(caption), Translate(text)).ToXml());
}

void Diagnosis::MakeTextFile(XmlObject& parent, const std::string& fileName)
{
    XmlObject file = NamedElement("formattedTextFile");
    file.SetAttribute("filename", fileName);
    parent.AddChild(std::move(file));
}

void Diagnosis::MakeDeviceAction(XmlObject& parent, const std::string& action, const std::string& caption,
                                 const Device* device, const Device* subDevice)
{
    XmlObject element = NamedElement("deviceAction");
    element.SetAttribute("caption", caption);
    element.SetAttribute("component", ComponentName());
    element.SetAttribute("device", DeviceName(DeviceOr(device)));
    // The attribute appears only when a sub-device is given; null has no fallback here, unlike the
    // device above.
    if (subDevice != nullptr)
        element.SetAttribute("subDevice", subDevice->GetName());
    // The action becomes the name of a child element, not an attribute value.
    element.AddChild(NamedElement(action));
    parent.AddChild(std::move(element));
}

std::string Diagnosis::DeviceName(const Device* device)
{
    return device != nullptr ? device->GetName() : std::string();
}
