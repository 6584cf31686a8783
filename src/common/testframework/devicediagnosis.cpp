/*
 * Runs a device's diagnoses one after another and merges their findings into a single
 * diagnosisResult element, returned as text. Each diagnosis is framed by a started and a finished
 * event, followed by a progress update through the test component. The overall state and time are
 * set once the loop is done.
 */
#include "common/foundation/localeformat.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/testframework/device.h"
#include "common/testframework/diagnosis.h"
#include "common/testframework/testcomponent.h"

namespace {

// The translated caption with the device text in place of its "%s". The catalog's text
// is never used as a printf format.
std::string DiagnosisCaption(const std::string& deviceText)
{
    std::string caption = Translate("Device Diagnosis for %s");
    const std::size_t at = caption.find("%s");
    // A translation without the marker is returned as it stands, without the device text.
    if (at != std::string::npos)
        caption.replace(at, 2, deviceText);
    return caption;
}

void SendDiagnosisUpdate(const std::string& deviceName, std::size_t done, std::size_t total)
{
    TestComponent* component = GetTestComponent();
    if (component == nullptr)
        return;
    XmlObject update;
    update.SetName("diagUpdate");
    update.SetAttribute("device", deviceName);
    // Integer division rounds down: with three diagnoses the updates read 33, 66 and 100. The
    // total is never zero here, as updates are sent only from inside the loop over the diagnoses.
    update.SetAttribute("percentComplete", std::to_string(static_cast<unsigned>(done * 100 / total)));
    component->SendToHost(update.ToString());
}

}  // namespace

std::string Device::RunDiagnosis(XmlObject& command)
{
    XmlObject combined;
    combined.SetName("diagnosisResult");
    combined.SetAttribute("device", name_);
    combined.SetAttribute("caption", DiagnosisCaption(GetDisplayText()));
    const std::uint64_t stamp = GetTickStamp();
    bool passed = true;
    bool unavailable = false;
    for (std::size_t i = 0; i < diagnoses_.size(); ++i) {
        Diagnosis& diagnosis = *diagnoses_[i];
        const std::string eventText = GetDisplayText() + " - " + diagnosis.GetDisplayText();
        SendEvent(Translate("Diagnosis Started"), eventText);
        const XmlObject result = diagnosis.Execute(command);
        const std::string state = result.GetAttribute("currentState");
        // Any state other than "passed" clears this flag, but unavailable outranks failed: passed,
        // failed and unavailable together give unavailable. With no diagnoses the result is
        // passed.
        passed = passed && state == "passed";
        unavailable = unavailable || state == "unavailable";
        // Only the children are carried over; each result's own attributes, such as its testTime,
        // are dropped.
        for (auto child = result.ChildrenBegin(); child != result.ChildrenEnd(); ++child)
            combined.AddChild(*child);
        SendEvent(Translate("Diagnosis Finished"), eventText);
        SendDiagnosisUpdate(name_, i + 1, diagnoses_.size());
    }
    combined.SetAttribute("currentState", unavailable ? "unavailable" : passed ? "passed" : "failed");
    combined.SetAttribute("testTime", FormatDuration(GetElapsedSeconds(stamp)));
    return combined.ToString();
}
