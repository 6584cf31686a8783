/*
 * Runs the diagnoses of a device and checks the combined result, the messages sent meanwhile, the
 * elements a diagnosis writes and its trip through a stream. AddDiagnosis attaches a scripted
 * diagnosis with a chosen state, RunAll then runs what is attached and returns one result element,
 * and Host holds the events and progress updates sent in between.
 */
#include <gtest/gtest.h>

#include "common/foundation/ptstream.h"
#include "device_fixture.h"

using fixture::ComponentScope;
using fixture::Host;
using fixture::ScriptedDevice;
using fixture::ScriptedDiagnosis;

namespace {

// The command names no diagnosis, so all the attached ones run. Its device value is fixed, which
// is why the tests call their device disk.
XmlObject RunAll(ScriptedDevice& device)
{
    XmlObject command = fixture::Command(R"(<runDiagnosis device="disk" component="cmd"/>)");
    return XmlObject(device.RunDiagnosis(command));
}

// The device keeps the diagnosis; the returned pointer lets a test script it further, as with
// throwStd, for as long as the device holds it.
ScriptedDiagnosis* AddDiagnosis(ScriptedDevice& device, const std::string& name, const std::string& state)
{
    auto* diagnosis = new ScriptedDiagnosis(name, &device);
    diagnosis->state = state;
    device.AddDiagnosis(diagnosis);
    return diagnosis;
}

TEST(DeviceDiagnosis, WithoutDiagnosesPassesWithoutEventsOrUpdates)
{
    ComponentScope scope;
    ScriptedDevice device("disk", false);
    device.SetCaption("Disk");
    const XmlObject result = RunAll(device);
    EXPECT_EQ(result.GetName(), "diagnosisResult");
    EXPECT_EQ(result.GetAttribute("device"), "disk");
    EXPECT_EQ(result.GetAttribute("caption"), "Device Diagnosis for Disk");
    EXPECT_EQ(result.GetAttribute("currentState"), "passed");
    // The time varies from run to run, so the test checks only that it is present.
    EXPECT_FALSE(result.GetAttribute("testTime").empty());
    EXPECT_EQ(result.ChildrenBegin(), result.ChildrenEnd());
    EXPECT_TRUE(Host::Instance().Sent().empty());
}

struct CombinedCase {
    std::vector<std::string> states;
    std::string expected;
};

class CombinedState : public ::testing::TestWithParam<CombinedCase> {};

// The order of the diagnoses does not matter: unavailable beats failed whether it comes before or
// after it. The names d0, d1 and so on keep the diagnoses apart, and each one leaves an info child
// whatever its state.
TEST_P(CombinedState, UnavailableWinsThenFailedThenPassed)
{
    ComponentScope scope;
    ScriptedDevice device("disk", false);
    for (std::size_t i = 0; i < GetParam().states.size(); ++i)
        AddDiagnosis(device, "d" + std::to_string(i), GetParam().states[i]);
    const XmlObject result = RunAll(device);
    EXPECT_EQ(result.GetAttribute("currentState"), GetParam().expected);
    EXPECT_EQ(result.ChildrenNamed("info").size(), GetParam().states.size());
}

// An empty state counts as failed, not as passed.
INSTANTIATE_TEST_SUITE_P(States, CombinedState,
                         ::testing::Values(CombinedCase{{"passed", "unavailable", "failed"}, "unavailable"},
                                           CombinedCase{{"failed", "unavailable"}, "unavailable"},
                                           CombinedCase{{"passed", "failed"}, "failed"},
                                           CombinedCase{{"passed", ""}, "failed"},
                                           CombinedCase{{"passed", "passed"}, "passed"}));

TEST(DeviceDiagnosis, EventsAndProgressPerDiagnosis)
{
    ComponentScope scope;
    ScriptedDevice device("disk", false);
    for (const char* name : {"a", "b", "c"})
        AddDiagnosis(device, name, "passed");
    RunAll(device);
    std::vector<std::string> percents;
    for (const XmlObject& update : Host::Instance().SentNamed("diagUpdate")) {
        EXPECT_EQ(update.GetAttribute("device"), "disk");
        percents.push_back(update.GetAttribute("percentComplete"));
    }
    // Percentages are cut off, not rounded: after two of three diagnoses, 200 / 3 gives 66. The
    // last one is exactly 100.
    EXPECT_EQ(percents, (std::vector<std::string>{"33", "66", "100"}));
    const auto events = Host::Instance().SentNamed("diagEvent");
    // Three diagnoses send two events each, one at the start and one at the end.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].GetAttribute("caption"), "Diagnosis Started");
    // No caption was set, so the description starts with Device rather than with the name disk.
    EXPECT_EQ(events[0].GetAttribute("description"), "Device - a");
    EXPECT_EQ(events[1].GetAttribute("caption"), "Diagnosis Finished");
}

TEST(DeviceDiagnosis, StandardExceptionBecomesAnInternalErrorChild)
{
    ComponentScope scope;
    ScriptedDevice device("disk", false);
    AddDiagnosis(device, "ok", "passed");
    AddDiagnosis(device, "probe", "passed")->throwStd = true;
    const XmlObject result = RunAll(device);
    // The exception does not leave RunDiagnosis. It makes the whole result failed, although ok
    // passed, and adds an error child whose text joins the device name, the diagnosis name and the
    // message.
    EXPECT_EQ(result.GetAttribute("currentState"), "failed");
    const auto errors = result.ChildrenNamed("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->GetAttribute("caption"), "Zephra Diagnostics internal error");
    EXPECT_EQ(errors[0]->GetText(), "disk, probe, sensor gone");
}

TEST(DiagnosisExecute, WithoutDeviceIsDeviceNotFoundNamedFromTheCommand)
{
    // With a null device there is nothing to ask for a name, so component and device are taken
    // from the command. The failure is returned as an element, not thrown.
    ScriptedDiagnosis orphan("lonely", nullptr);
    XmlObject command = fixture::Command(R"(<runDiagnosis device="ghost" component="cmd"/>)");
    const XmlObject result = orphan.Execute(command);
    EXPECT_EQ(result.GetAttribute("component"), "cmd");
    EXPECT_EQ(result.GetAttribute("device"), "ghost");
    EXPECT_EQ(result.GetAttribute("Diagnosis"), "lonely");
    EXPECT_EQ(result.GetAttribute("currentState"), "failed");
    ASSERT_EQ(result.ChildrenNamed("error").size(), 1u);
    EXPECT_EQ(result.ChildrenNamed("error")[0]->GetAttribute("caption"), "Device not found");
}

TEST(DiagnosisBuilders, ElementsAndTheirAttributeOrder)
{
    ComponentScope scope;
    ScriptedDevice device("disk", false);
    ScriptedDevice other("tape", false);
    ScriptedDiagnosis diagnosis("check", &device);
    XmlObject parent;
    parent.SetName("diagnosisResult");
    diagnosis.MakeInfo(parent, "all good");
    diagnosis.MakeError(parent, "Broken", "the text", &other);
    diagnosis.MakeWarning(parent, "Careful", "warm");
    diagnosis.MakeTextFile(parent, "report.txt");
    // The diagnosis's own device is written as device and the one passed in as subDevice; the
    // action name reseat becomes a child element.
    diagnosis.MakeDeviceAction(parent, "reseat", "Reseat it", nullptr, &other);
    EXPECT_TRUE(diagnosis.HasError());
    std::vector<std::string> names;
    for (auto child = parent.ChildrenBegin(); child != parent.ChildrenEnd(); ++child)
        names.push_back(child->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"info", "error", "warning", "formattedTextFile", "deviceAction"}));
    const XmlObject* info = parent.SelectFirst("info");
    EXPECT_EQ(info->GetAttribute("component"), "fixture");
    EXPECT_EQ(info->GetAttribute("device"), "disk");
    const XmlObject* action = parent.SelectFirst("deviceAction");
    EXPECT_EQ(action->GetAttribute("device"), "disk");
    EXPECT_EQ(action->GetAttribute("subDevice"), "tape");
    EXPECT_NE(action->SelectFirst("reseat"), nullptr);
    EXPECT_EQ(parent.SelectFirst("error")->GetText(), "the text");
}

TEST(DiagnosisPersistence, RoundTripRefersBackToTheDevice)
{
    ScriptedDevice device("disk", false);
    auto* diagnosis = AddDiagnosis(device, "check", "passed");
    diagnosis->SetCaption("Check");
    optstream out;
    out.WritePointer(&device);
    iptstream in(out.Bytes(), StreamSource::Memory);
    std::unique_ptr<Device> restored(in.ReadOwnedPointer<Device>());
    const Diagnosis* copy = restored->FindDiagnosis("check");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCaption(), "Check");
    // The original device is still alive here, so a link back to it would not crash; only this
    // comparison would show it.
    EXPECT_EQ(copy->GetDevice(), restored.get());
    EXPECT_EQ(XmlObject(restored->ToXml(true)).GetAttribute("diagnosable"), "1");
}

}  // namespace
