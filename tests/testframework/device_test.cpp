/*
 * Checks how devices choose their names, hold tests and interfaces, describe themselves in XML,
 * run tests and survive copying and streaming. Most cases create a ComponentScope first; a device
 * built after it picks its name against the devices already inserted there, and the events it
 * sends are read back through Host. Without a scope no number is added to a name. Scripted devices
 * and tests count their calls, so a case can check which steps ran.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/testframework/exports.h"
#include "common/testframework/searchdevice.h"
#include "device_fixture.h"

using fixture::ComponentScope;
using fixture::Host;
using fixture::ScriptedDevice;
using fixture::ScriptedTest;

namespace {

// Adds a device under exactly this name, since the false flag turns renaming off. It returns void
// because ASSERT_TRUE leaves the function with a bare return; a failure ends only this helper, and
// the calling test goes on.
void Insert(ComponentScope& scope, const std::string& name)
{
    ASSERT_TRUE(scope.Get().InsertDevice(std::make_unique<ScriptedDevice>(name, false)));
}

struct NamingCase {
    std::vector<std::string> existing;
    std::string given;
    std::string expected;
};

class UniqueNaming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(UniqueNaming, StripsDigitsAndTakesTheSmallestFreeNumber)
{
    const NamingCase& c = GetParam();
    ComponentScope scope;
    // The set must be filled before the device is built, because the name is chosen in the
    // constructor. The device under test is itself not inserted.
    for (const std::string& name : c.existing)
        Insert(scope, name);
    const ScriptedDevice device(c.given, true);
    EXPECT_EQ(device.GetName(), c.expected);
}

// The first row strips pcibus5 to pcibus and adds 0, the smallest free number. With only pcibus1
// taken, 0 is still free. A name made of digits alone is not stripped to nothing: 123 stays whole
// and becomes 1230. In the last row card01x does not count as card1, so card7 becomes card1.
INSTANTIATE_TEST_SUITE_P(Names, UniqueNaming,
                         ::testing::Values(NamingCase{{}, "pcibus5", "pcibus0"},
                                           NamingCase{{"pcibus0", "pcibus1"}, "pcibus", "pcibus2"},
                                           NamingCase{{"pcibus1"}, "pcibus", "pcibus0"}, NamingCase{{}, "123", "1230"},
                                           NamingCase{{}, "", "0"},
                                           NamingCase{{"card0", "card01x"}, "card7", "card1"}));

TEST(DeviceNaming, WithoutComponentOnlyStripsAndWithoutFlagKeepsTheName)
{
    // No ComponentScope exists yet, so there is no set to number against: pcibus5 loses its digit
    // and gets none back, and 123 is kept because stripping would leave it empty.
    EXPECT_EQ(ScriptedDevice("pcibus5", true).GetName(), "pcibus");
    EXPECT_EQ(ScriptedDevice("123", true).GetName(), "123");
    ComponentScope scope;
    Insert(scope, "pcibus7");
    EXPECT_EQ(ScriptedDevice("pcibus7", false).GetName(), "pcibus7");
    EXPECT_EQ(SearchDevice("pcibus7").GetName(), "pcibus7");
}

TEST(DeviceNaming, DuringACatalogTheNameOnlyLosesItsDigits)
{
    ComponentScope scope;
    Insert(scope, "pcibus0");
    // Names the device that the fixture builds during the catalog command. With pcibus0 taken,
    // ordinary numbering would yield pcibus1; the reply shows plain pcibus instead.
    fixture::Component::catalogDeviceName = "pcibus5";
    // The reply is copied and parsed before the command's result is freed, so the checks below do
    // not depend on that buffer.
    const XmlObject reply(std::string(ExecuteXMLCommand("<catalog/>")));
    FreeLastExecuteXMLCommandResult();
    EXPECT_EQ(reply.GetAttribute("device"), "pcibus");
    EXPECT_EQ(ScriptedDevice("pcibus5", true).GetName(), "pcibus1");  // flag cleared again
}

TEST(DeviceNaming, LogsTheChangeOnlyWhenTheNameChanges)
{
    // The debug switch outlives this test, so its former value is kept and put back below.
    // Comparing the whole log also proves that the second device, which has no digits to lose,
    // wrote nothing.
    const bool wasOn = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    {
        ScriptedDevice renamed("pcibus5", true);
    }
    {
        ScriptedDevice same("pcibus", true);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    ExchangeDebugEnabled(wasOn);
    EXPECT_EQ(log, "Device name changed from pcibus5 to pcibus\n");
}

TEST(DeviceNaming, TestComponentFindsDevicesInNaturalOrder)
{
    ComponentScope scope;
    // Natural order puts slot9 before slot10, while a plain character comparison would put slot10
    // first. Lookup has to use the same order as the set, or slot10 could be missed.
    Insert(scope, "slot10");
    Insert(scope, "slot9");
    ASSERT_NE(scope.Get().FindDevice("slot10"), nullptr);
    EXPECT_EQ(scope.Get().FindDevice("slot10")->GetName(), "slot10");
    EXPECT_EQ(ScriptedDevice("slot", true).GetName(), "slot0");
}

// Numbers go on from the highest taken, fill nothing below it that is still taken,
// give a device that was never inserted's number to the next one, and start from 0
// again once the set is emptied.
TEST(DeviceNaming, NumbersFollowTheSetAsItGrowsAndEmpties)
{
    ComponentScope scope;
    TestComponent& component = scope.Get();
    // Returns the name a new device gets. It is copied out before the move, since the pointer is
    // null afterwards. A device that is not inserted dies when the lambda returns and leaves its
    // number free.
    const auto name = [&component](bool insert) {
        auto device = std::make_unique<ScriptedDevice>("card", true);
        const std::string given = device->GetName();
        if (insert) {
            EXPECT_TRUE(component.InsertDevice(std::move(device))) << given;
        }
        return given;
    };
    EXPECT_EQ(name(true), "card0");
    EXPECT_EQ(name(false), "card1");
    Insert(scope, "card2");
    Insert(scope, "card4");
    // Taken now are 0, 2 and 4. The card1 handed out above was not inserted, so it is given again;
    // the next calls get 3 and then 5.
    EXPECT_EQ(name(true), "card1");
    EXPECT_EQ(name(true), "card3");
    EXPECT_EQ(name(true), "card5");
    EXPECT_EQ(ScriptedDevice("slot", true).GetName(), "slot0");
    component.DeleteDevices();
    EXPECT_EQ(name(true), "card0");
}

// Naming N devices of one prefix costs about N lookups, not N^2: four times the devices
// take about four times the lookups (N^2 would take sixteen).
TEST(DeviceNaming, NamingManyDevicesCostsInProportionToTheirNumber)
{
    const auto lookups = [](int count) {
        ComponentScope scope;
        for (int i = 0; i < count; ++i)
            scope.Get().InsertDevice(std::make_unique<ScriptedDevice>("PciExpressCard0", true));
        EXPECT_NE(scope.Get().FindDevice("PciExpressCard" + std::to_string(count - 1)), nullptr);
        EXPECT_EQ(scope.Get().GetDevices().size(), static_cast<std::size_t>(count));
        return scope.Get().NamingLookups();
    };
    const std::uint64_t small = lookups(2000);
    const std::uint64_t large = lookups(8000);
    EXPECT_GE(small, 2000u) << "every device is named by lookups";
    // Linear cost gives about 4 times small and quadratic cost about 16 times, so a limit of 8
    // leaves a factor of two on either side.
    EXPECT_LT(large, 8 * small) << small << " lookups for 2000 devices, " << large << " for 8000";
}

TEST(DeviceTests, SameNameReplacesAndAppendsAndLookupIsExact)
{
    ScriptedDevice device("dev", false);
    auto* first = new ScriptedTest("alpha", &device);
    device.AddTest(first);
    device.AddTest(new ScriptedTest("beta", &device));
    auto* second = new ScriptedTest("alpha", &device);
    // The new alpha does not take the old one's place: the old entry goes and the new one is
    // appended, leaving beta, alpha. The null added next is ignored, so the size stays 2.
    device.AddTest(second);
    device.AddTest(nullptr);
    ASSERT_EQ(device.GetTests().size(), 2u);
    EXPECT_EQ(device.GetTests()[0]->GetName(), "beta");
    EXPECT_EQ(device.GetTests()[1].get(), second);
    EXPECT_EQ(device.FindTest("alpha"), second);
    EXPECT_EQ(device.FindTest("ALPHA"), nullptr);
    EXPECT_EQ(second->defineCalls, 1);  // parameters defined on attachment
}

TEST(DeviceTests, AddTestWithXmlAppendsTheCatalogElement)
{
    ScriptedDevice device("dev", false);
    XmlObject parent;
    parent.SetName("device");
    device.AddTestWithXml(new ScriptedTest("alpha", &device), parent);
    const auto tests = parent.ChildrenNamed("test");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0]->GetAttribute("name"), "alpha");
    EXPECT_EQ(tests[0]->Select("parameter").size(), 2u);  // retries and Flag
}

// Wraps the result of ToXml so that tests can read attributes and children. The call has side
// effects: unless it fails, it sends a Device Discovered event, and with catalog false it also
// initializes the device.
XmlObject Describe(ScriptedDevice& device, bool catalog)
{
    return XmlObject(device.ToXml(catalog));
}

TEST(DeviceDescription, AttributesChildrenAndTheDiscoveredEvent)
{
    ComponentScope scope;
    ScriptedDevice device("dev", false);
    device.SetCaption("PCI Bus 3");
    device.SetDescription("Root");
    device.SetClass("PCI");
    device.AddProperty(new DeviceProperty{"vendor", "Vendor", "8086"});
    device.AddInterface("up", "Up", "parent link", Interface::kParent);
    // The role value 3 has no name, so the interface is still listed but carries no role
    // attribute.
    device.AddInterface("odd", "Odd", "", 3);
    const XmlObject element = Describe(device, false);
    EXPECT_EQ(element.GetName(), "device");
    EXPECT_EQ(fixture::AttributeNames(element),
              (std::vector<std::string>{"name", "class", "caption", "description", "described", "diagnosable"}));
    EXPECT_EQ(element.GetAttribute("class"), "PCI");
    EXPECT_EQ(element.GetAttribute("described"), "discovery");
    EXPECT_EQ(element.GetAttribute("diagnosable"), "0");
    EXPECT_EQ(element.GetProperty("vendor"), "8086");
    const auto interfaces = element.ChildrenNamed("interface");
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(interfaces[0]->GetAttribute("role"), "parent");
    EXPECT_EQ(interfaces[1]->FindAttribute("role"), nullptr);
    EXPECT_EQ(device.initializeCalls, 1);
    EXPECT_EQ(device.uninitializeCalls, 1);
    const auto events = Host::Instance().SentNamed("diagEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].GetAttribute("caption"), "Device Discovered");
    EXPECT_EQ(events[0].GetAttribute("description"), "PCI Bus 3 - Root");
}

struct EventTextCase {
    std::string caption;
    std::string description;
    std::string expected;
};

class DiscoveredEventText : public ::testing::TestWithParam<EventTextCase> {};

TEST_P(DiscoveredEventText, AddsTheDescriptionUnlessAlreadyPartOfTheText)
{
    ComponentScope scope;
    ScriptedDevice device("dev3", false);
    device.SetCaption(GetParam().caption);
    device.SetDescription(GetParam().description);
    Describe(device, true);
    const auto events = Host::Instance().SentNamed("diagEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].GetAttribute("description"), GetParam().expected);
}

// Bus 3 already occurs inside PCI Bus 3, so it is not added, while Root is joined with a dash. An
// empty caption is replaced by the device name, giving dev3 - Root, and an empty description adds
// no dash.
INSTANTIATE_TEST_SUITE_P(Texts, DiscoveredEventText,
                         ::testing::Values(EventTextCase{"PCI Bus 3", "Bus 3", "PCI Bus 3"},
                                           EventTextCase{"PCI Bus 3", "Root", "PCI Bus 3 - Root"},
                                           EventTextCase{"", "Root", "dev3 - Root"},
                                           EventTextCase{"Card", "", "Card"}));

TEST(DeviceDescription, CatalogSkipsInitializeAndAFailureBecomesTheErrorChild)
{
    ComponentScope scope;
    ScriptedDevice device("dev", false);
    EXPECT_EQ(Describe(device, true).GetAttribute("described"), "catalog");
    EXPECT_EQ(device.initializeCalls, 0);
    device.failDescription = true;
    const XmlObject failed = Describe(device, false);
    // The failure comes before diagnosable is written and before the event is sent, so the
    // attribute is missing and the event count below stays at one. It does not leave ToXml; its
    // text ends up in the error child.
    EXPECT_EQ(failed.FindAttribute("diagnosable"), nullptr);
    ASSERT_EQ(failed.ChildrenNamed("error").size(), 1u);
    EXPECT_EQ(failed.ChildrenNamed("error")[0]->GetText(), "no such hardware");
    EXPECT_EQ(device.initializeCalls, 1);
    EXPECT_EQ(device.uninitializeCalls, 0);
    EXPECT_EQ(Host::Instance().SentNamed("diagEvent").size(), 1u);  // only the catalog's
}

TEST(DeviceDescription, WithoutCallbackTheEventFailureIsTheErrorChild)
{
    // The argument false leaves the event callback unregistered, so sending the discovery event
    // fails. The event is sent before Uninitialize, which is why that count stays 0.
    ComponentScope scope(false);
    ScriptedDevice device("dev", false);
    const XmlObject element = Describe(device, false);
    ASSERT_EQ(element.ChildrenNamed("error").size(), 1u);
    EXPECT_EQ(element.ChildrenNamed("error")[0]->GetAttribute("caption"), "Event callback not registered!");
    EXPECT_EQ(device.uninitializeCalls, 0);
}

TEST(DeviceRun, EventsAroundTheTestAndItsResult)
{
    ComponentScope scope;
    ScriptedDevice device("dev", false);
    device.SetCaption("Card");
    auto* test = new ScriptedTest("alpha", &device);
    test->SetCaption("Alpha test");
    device.AddTest(test);
    XmlObject command = fixture::Command(R"(<runTest device="dev" test="alpha" retries="0"/>)");
    const XmlObject result(device.RunTest(command));
    EXPECT_EQ(result.GetAttribute("currentState"), "passed");
    EXPECT_EQ(device.initializeCalls, 1);
    EXPECT_EQ(device.uninitializeCalls, 1);
    const auto events = Host::Instance().SentNamed("diagEvent");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].GetAttribute("caption"), "Test Started");
    EXPECT_EQ(events[0].GetAttribute("description"), "Card - Alpha test");
    EXPECT_EQ(events[1].GetAttribute("caption"), "Test passed");
    EXPECT_EQ(events[1].GetAttribute("description"), "Card - Alpha test;");
}

TEST(DeviceRun, UnknownTestIsTestNotFoundForRunAndCancel)
{
    ScriptedDevice device("dev", false);
    XmlObject command = fixture::Command(R"(<runTest test="nope"/>)");
    try {
        device.RunTest(command);
        FAIL() << "no error";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "Test not found");
        EXPECT_EQ(error.text, "nope");
    }
    EXPECT_THROW(device.CancelTest(command), PmrError);
}

TEST(DeviceRun, CancelOnlySetsTheFlagWhichTheNextRunClears)
{
    ComponentScope scope;
    ScriptedDevice device("dev", false);
    auto* test = new ScriptedTest("alpha", &device);
    device.AddTest(test);
    // No run is under way, so the cancel only raises the flag. The later run still passes and
    // leaves the flag down, so an early cancel does not spoil it.
    device.CancelTest(fixture::Command(R"(<cancelTest test="alpha"/>)"));
    EXPECT_TRUE(test->IsCanceled());
    XmlObject command = fixture::Command(R"(<runTest test="alpha"/>)");
    EXPECT_EQ(XmlObject(device.RunTest(command)).GetAttribute("currentState"), "passed");
    EXPECT_FALSE(test->IsCanceled());
}

TEST(DevicePersistence, RoundTripKeepsTestsInterfacesDiagnosesButNotBusy)
{
    ScriptedDevice device("dev4", false);
    device.SetCaption("Card");
    device.AddTest(new ScriptedTest("alpha", &device));
    device.AddInterface("up", "Up", "link", Interface::kChild);
    device.AddDiagnosis(new fixture::ScriptedDiagnosis("diag", &device));
    // Busy is raised before writing; otherwise the check that the restored device is idle would
    // prove nothing.
    device.SetBusy(true);
    optstream out;
    out.WritePointer(&device);
    iptstream in(out.Bytes(), StreamSource::Memory);
    std::unique_ptr<Device> restored(in.ReadOwnedPointer<Device>());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetName(), "dev4");
    EXPECT_EQ(restored->GetCaption(), "Card");
    EXPECT_FALSE(restored->IsBusy());
    ASSERT_NE(restored->FindTest("alpha"), nullptr);
    EXPECT_EQ(restored->FindTest("alpha")->GetDevice(), restored.get());
    ASSERT_EQ(restored->GetInterfaces().size(), 1u);
    EXPECT_EQ(restored->GetInterfaces()[0].GetRole(), Interface::kChild);
    ASSERT_NE(restored->FindDiagnosis("diag"), nullptr);
    EXPECT_EQ(restored->FindDiagnosis("diag")->GetDevice(), restored.get());
}

TEST(DevicePersistence, CopyClonesTestsAndDiagnoses)
{
    ScriptedDevice device("dev", false);
    device.AddTest(new ScriptedTest("alpha", &device));
    device.AddDiagnosis(new fixture::ScriptedDiagnosis("diag", &device));
    const ScriptedDevice copy(device);
    ASSERT_NE(copy.FindTest("alpha"), nullptr);
    // The two devices must not share a test, because each one owns the tests it holds.
    EXPECT_NE(copy.FindTest("alpha"), device.FindTest("alpha"));
    EXPECT_NE(copy.FindDiagnosis("diag"), nullptr);
}

// A damaged file can name two devices alike; the second must not be dropped while a
// later object of the stream still refers to it.
TEST(DevicePersistence, AComponentStreamWithTwoDevicesOfOneNameIsRefused)
{
    fixture::Component component;
    auto a = std::make_unique<ScriptedDevice>("devA", false);
    auto b = std::make_unique<ScriptedDevice>("devB", false);
    auto c = std::make_unique<ScriptedDevice>("devC", false);
    // devC holds a test whose device is devB, which gives the stream a further reference to devB.
    // The address is taken before b is moved and stays valid, because moving a unique_ptr does not
    // move the object.
    c->AddTest(new ScriptedTest("linked", b.get()));
    ASSERT_TRUE(component.InsertDevice(std::move(a)));
    ASSERT_TRUE(component.InsertDevice(std::move(b)));
    ASSERT_TRUE(component.InsertDevice(std::move(c)));
    optstream out;
    out.WritePointer(&component);
    std::string bytes = out.Bytes();
    const std::size_t at = bytes.find("devB");
    ASSERT_NE(at, std::string::npos);
    // The new name has the same length as the old one, so the other bytes keep their positions and
    // the duplicate name is the only damage.
    bytes.replace(at, 4, "devA");
    ASSERT_EQ(bytes.find("devB"), std::string::npos);

    std::unique_ptr<TestComponent> restored;
    EXPECT_THROW(
        {
            iptstream in(bytes, StreamSource::Memory);
            restored.reset(in.ReadOwnedPointer<TestComponent>());
            in.Close();
        },
        std::runtime_error);
}

TEST(DeviceClock, ElapsedSecondsFromTheMonotonicClock)
{
    // The clock object must exist before the stamp is taken, so that both readings come from the
    // hand-moved clock. Advance counts in milliseconds: 1500 gives 1.5 seconds.
    const fixture::ManualClock clock;
    const std::uint64_t stamp = Device::GetTickStamp();
    fixture::ManualClock::Advance(1500);
    EXPECT_DOUBLE_EQ(Device::GetElapsedSeconds(stamp), 1.5);
}

}  // namespace
