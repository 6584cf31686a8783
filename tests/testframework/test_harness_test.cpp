/*
 * Runs a scripted test on a fake device through Execute and checks what comes back: tries made,
 * final state, error, output, time, cancellation and exclusive use, as well as the catalog and
 * stream forms. A case sets the outcomes to play or a hook to call during a try, then runs a
 * runTest command. It compares the parsed result with the counters in the scripted test and with
 * the attributes Execute writes back into the command. Progress updates are read from a host
 * recorder reached through Host::Instance(). The script and hook must be in place before the run
 * starts.
 */
#include <gtest/gtest.h>

#include "common/foundation/localeformat.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "device_fixture.h"

using fixture::ComponentScope;
using fixture::Host;
using fixture::Outcome;
using fixture::ScriptedDevice;
using fixture::ScriptedTest;

namespace {

class Harness : public ::testing::Test {
protected:
    Harness() : device_("card", false)
    {
        device_.SetDescription("Slot 2 card");
        device_.SetClass("Card");
        test_ = new ScriptedTest("alpha", &device_);
        device_.AddTest(test_);
    }

    // The command is kept in a member because Execute writes currentTry into it, and cases read
    // that after the run. With no extra attributes the default number of retries applies.
    XmlObject Run(const std::string& attributes = "")
    {
        command_ = fixture::Command("<runTest device=\"card\" test=\"alpha\" " + attributes + "/>");
        return XmlObject(test_->Execute(command_));
    }

    // Null means either no error child or more than one, so a non-null answer also proves that
    // there is exactly one.
    static const XmlObject* Error(const XmlObject& result)
    {
        const auto errors = result.ChildrenNamed("error");
        return errors.size() == 1 ? errors[0] : nullptr;
    }

    // Members are built in this order and destroyed in reverse, so the scope is in place before
    // the device exists and outlasts it.
    ComponentScope scope_;
    ScriptedDevice device_;
    ScriptedTest* test_ = nullptr;
    XmlObject command_;
};

struct RetriesCase {
    // Pasted unchanged into the command, so a row can leave the attribute out altogether or give
    // it an empty value.
    std::string attribute;  // the whole attribute, or empty
    int expectedTries;
    bool romTest;
};

class HarnessRetries : public Harness, public ::testing::WithParamInterface<RetriesCase> {};

// The single Fail entry repeats for as many tries as follow, so the run count shows how many were
// allowed. A plain failure brings no error text of its own, hence the stock caption.
TEST_P(HarnessRetries, TriesUpToRetriesPlusOne)
{
    test_->script = {Outcome::Fail};
    test_->SetRomTest(GetParam().romTest);
    const XmlObject result = Run(GetParam().attribute);
    EXPECT_EQ(test_->runs, GetParam().expectedTries);
    EXPECT_EQ(result.GetAttribute("currentState"), "failed");
    ASSERT_NE(Error(result), nullptr);
    EXPECT_EQ(Error(result)->GetAttribute("caption"), "Missing Error Description");
    EXPECT_EQ(command_.GetAttribute("currentTry"), std::to_string(GetParam().expectedTries));
}

// Without a value there is one retry, so 2 tries. Text that does not start with a digit (empty,
// x3, -1, or a blank before the 4) counts as no value, while 3x is read up to the x and gives 3 +
// 1 = 4 tries. With romTest set the attribute is ignored: even 9, above the limit of 5, gives one
// try and no range error.
INSTANTIATE_TEST_SUITE_P(
    Values, HarnessRetries,
    ::testing::Values(RetriesCase{"", 2, false}, RetriesCase{"retries=\"0\"", 1, false},
                      RetriesCase{"retries=\"5\"", 6, false}, RetriesCase{"retries=\"\"", 2, false},
                      RetriesCase{"retries=\"x3\"", 2, false}, RetriesCase{"retries=\"-1\"", 2, false},
                      RetriesCase{"retries=\" 4\"", 2, false}, RetriesCase{"retries=\"3x\"", 4, false},
                      RetriesCase{"retries=\"9\"", 1, true}));

TEST_F(Harness, RetriesOutOfRangeFailWithoutATry)
{
    // 6 is the first value above the limit. The second has 20 digits and does not fit in 64 bits,
    // so it must be refused and not wrap round to a number that looks acceptable.
    for (const char* value : {"6", "99999999999999999999"}) {
        const XmlObject result = Run(std::string("retries=\"") + value + "\"");
        EXPECT_EQ(test_->runs, 0) << value;
        EXPECT_EQ(result.GetAttribute("currentState"), "failed");
        ASSERT_NE(Error(result), nullptr);
        EXPECT_EQ(Error(result)->GetAttribute("caption"), "Parameter outside acceptable range");
    }
}

struct OutcomeCase {
    std::vector<Outcome> script;
    std::string state;
    int tries;
    std::string errorCaption;  // empty: no error child
    std::string errorText;
    // Expected after a pass, but not when the last try ends in an exception.
    bool endRun;
};

class HarnessOutcomes : public Harness, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HarnessOutcomes, ResultStateErrorAndHooks)
{
    const OutcomeCase& c = GetParam();
    test_->script = c.script;
    // One retry caps every row at two tries. BeginRun is still expected once, because it belongs
    // to the run and not to the try.
    const XmlObject result = Run("retries=\"1\"");
    EXPECT_EQ(result.GetAttribute("currentState"), c.state);
    EXPECT_EQ(test_->runs, c.tries);
    EXPECT_EQ(test_->beginRuns, 1);
    EXPECT_EQ(test_->endRuns, c.endRun ? 1 : 0);
    EXPECT_EQ(command_.GetAttribute("currentTry"), std::to_string(c.tries));
    if (c.errorCaption.empty()) {
        EXPECT_EQ(Error(result), nullptr);
        return;
    }
    ASSERT_NE(Error(result), nullptr);
    EXPECT_EQ(Error(result)->GetAttribute("caption"), c.errorCaption);
    EXPECT_EQ(Error(result)->GetText(), c.errorText);
}

// A Fail or ThrowPmr followed by Pass ends as passed after 2 tries, and the first error leaves no
// trace in the result. A Pass ends the run, so the second entry of the Pass, Pass row is not
// reached. ThrowStd, ThrowCString and ThrowInt end the run at try 1 although a retry is left.
// Their error text joins device description, device name, test name and the thrown text; an int
// has no text, so the line stops after the last comma.
INSTANTIATE_TEST_SUITE_P(
    Scripts, HarnessOutcomes,
    ::testing::Values(
        OutcomeCase{{Outcome::Pass}, "passed", 1, "", "", true},
        OutcomeCase{{Outcome::ThrowPmr, Outcome::Pass}, "passed", 2, "", "", true},
        OutcomeCase{{Outcome::Fail, Outcome::Pass}, "passed", 2, "", "", true},
        OutcomeCase{{Outcome::ThrowPmr}, "failed", 2, "Try failed", "Slot 2 card, try 2", false},
        OutcomeCase{{Outcome::Pass, Outcome::Pass}, "passed", 1, "", "", true},
        OutcomeCase{{Outcome::Fail, Outcome::ThrowFrontend}, "failed", 2, "Bad request", "Slot 2 card, try 2", false},
        OutcomeCase{{Outcome::ThrowStd},
                    "failed",
                    1,
                    "Zephra Diagnostics internal error",
                    "Slot 2 card, card, alpha, boom",
                    false},
        OutcomeCase{{Outcome::ThrowCString},
                    "failed",
                    1,
                    "Zephra Diagnostics internal error",
                    "Slot 2 card, card, alpha, plain text",
                    false},
        OutcomeCase{{Outcome::ThrowInt},
                    "failed",
                    1,
                    "Zephra Diagnostics internal error",
                    "Slot 2 card, card, alpha, ",
                    false}));

TEST_F(Harness, ResultElementCarriesStatusAttributesInOrder)
{
    const XmlObject result = Run("loop=\"3\" recordNum=\"7\"");
    // The whole list is compared, so a new, missing or moved attribute fails here.
    EXPECT_EQ(fixture::AttributeNames(result),
              (std::vector<std::string>{"device", "test", "percentComplete", "currentState", "loop", "recordNum",
                                        "OperationCaption", "testTime"}));
    EXPECT_EQ(result.GetAttribute("percentComplete"), "100");
    EXPECT_EQ(result.GetAttribute("loop"), "3");
    EXPECT_EQ(result.GetAttribute("recordNum"), "7");
    ASSERT_EQ(result.ChildrenNamed("output").size(), 1u);
    const auto updates = Host::Instance().SentNamed("diagUpdate");
    // A run that passes at once sends two updates, one before the work and one after it.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].GetAttribute("percentComplete"), "0");
    EXPECT_EQ(updates[0].GetAttribute("currentState"), "running");
    EXPECT_EQ(updates[1].GetAttribute("percentComplete"), "100");
    EXPECT_EQ(updates[1].GetAttribute("currentState"), "passed");
}

TEST_F(Harness, TestTimeComesFromTheMonotonicClock)
{
    const fixture::ManualClock clock;
    // The clock moves only when told to, in milliseconds: 2500 becomes 2.5 seconds. The second run
    // leaves it still and expects zero, which shows that time is measured afresh for each run and
    // not added up.
    test_->during = [](ScriptedTest&, int) { fixture::ManualClock::Advance(2500); };
    EXPECT_EQ(Run("retries=\"0\"").GetAttribute("testTime"), FormatDuration(2.5));
    test_->during = nullptr;
    EXPECT_EQ(Run("retries=\"0\"").GetAttribute("testTime"), FormatDuration(0.0));
}

TEST_F(Harness, CancelBeforeTheFirstTryRunsNothingButEndRun)
{
    // Execute clears the flag at its start; a cancel arriving after that is seen before
    // the first try.
    struct CancelOnBegin : ScriptedTest {
        using ScriptedTest::ScriptedTest;
        void BeginRun(XmlObject&) override { Cancel(); }
    };
    auto* canceling = new CancelOnBegin("beta", &device_);
    device_.AddTest(canceling);
    XmlObject command = fixture::Command(R"(<runTest test="beta"/>)");
    const XmlObject result(canceling->Execute(command));
    EXPECT_EQ(result.GetAttribute("currentState"), "canceled");
    EXPECT_EQ(canceling->runs, 0);
    EXPECT_EQ(canceling->endRuns, 1);
}

// The try itself passes and no other follows, so the cancel is noticed only if the flag is looked
// at again after the last try.
TEST_F(Harness, CancelDuringAPassingLastTryStillCancels)
{
    test_->during = [](ScriptedTest& test, int) { test.Cancel(); };
    const XmlObject result = Run("retries=\"0\"");
    EXPECT_EQ(result.GetAttribute("currentState"), "canceled");
    EXPECT_EQ(test_->runs, 1);
    EXPECT_EQ(Host::Instance().SentNamed("diagUpdate").size(), 1u);  // no 100 % update
}

TEST_F(Harness, ExclusiveRunBlocksTheDeviceAndAlwaysReleasesIt)
{
    test_->exclusive = true;
    auto* other = new ScriptedTest("beta", &device_);
    device_.AddTest(other);
    std::string blocked;
    // Runs the second test from inside the first one's try, while the device is held. The answer
    // is stored and checked after the outer run has returned.
    test_->during = [&](ScriptedTest&, int) {
        XmlObject command = fixture::Command(R"(<runTest test="beta"/>)");
        blocked = other->Execute(command);
    };
    // Covers a normal return and three kinds of exception, since each leaves the run by a
    // different path and the device must be free after all of them. A flag left set by one round
    // would show in its own check.
    for (const Outcome outcome : {Outcome::Pass, Outcome::ThrowPmr, Outcome::ThrowStd, Outcome::ThrowInt}) {
        test_->script = {outcome};
        Run("retries=\"0\"");
        ASSERT_FALSE(test_->busyDuringRun.empty());
        EXPECT_EQ(test_->busyDuringRun.back(), true);
        EXPECT_EQ(XmlObject(blocked).GetAttribute("currentState"), "blocked");
        EXPECT_FALSE(device_.IsBusy());
    }
    EXPECT_EQ(other->runs, 0);
}

TEST_F(Harness, BusyFlagIsReleasedWhenTheRunItselfFails)
{
    // This inner scope takes away the host callback, so the error comes from sending the update
    // and not from a try. It escapes Execute, and the busy flag must still be cleared on the way
    // out.
    ComponentScope withoutCallback(false);
    test_->exclusive = true;
    EXPECT_THROW(Run(), PmrError);  // the first progress update cannot be sent
    EXPECT_FALSE(device_.IsBusy());
}

// With no device the error is thrown to the caller and not wrapped in a failed result.
TEST_F(Harness, TestWithoutDeviceIsDeviceNotFound)
{
    ScriptedTest orphan("orphan", nullptr);
    XmlObject command = fixture::Command("<runTest/>");
    try {
        orphan.Execute(command);
        FAIL() << "no error";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "Device not found");
    }
}

TEST_F(Harness, RefusedParameterFailsBeforeAnyTry)
{
    const XmlObject result = Run("Flag=\"maybe\"");
    EXPECT_EQ(test_->runs, 0);
    ASSERT_NE(Error(result), nullptr);
    EXPECT_EQ(Error(result)->GetAttribute("caption"), "Parameter outside acceptable range");
    // The same test object accepts a good value after a refused one, so the refusal does not
    // stick.
    Run("Flag=\"1\"");
    EXPECT_TRUE(test_->flag.GetValue());
}

TEST_F(Harness, DefiningParametersAgainDoesNotGrowTheList)
{
    Run();
    Run();
    // The test's own list holds just Flag, however often it runs. The catalog shows two parameters
    // because retries is added there.
    EXPECT_EQ(test_->GetParameters().Size(), 1u);
    const XmlObject catalog(test_->ToXml());
    EXPECT_EQ(catalog.Select("parameter").size(), 2u);
}

TEST_F(Harness, OutputOfAnEarlierTryDoesNotSurvive)
{
    test_->script = {Outcome::Fail, Outcome::Pass};
    // The first text is longer on purpose. If the buffer were rewound but not cut, the second try
    // would leave "shortg first message" instead of "short".
    test_->during = [](ScriptedTest& test, int tryNumber) {
        test.Output() << (tryNumber == 1 ? "a long first message" : "short");
    };
    const XmlObject result = Run();
    ASSERT_FALSE(result.ChildrenNamed("output").empty());
    EXPECT_EQ(result.ChildrenNamed("output")[0]->GetText(), "short");
    // A later run that writes nothing must give an empty output, so text does not carry over
    // between runs either.
    test_->during = nullptr;
    test_->script = {Outcome::Pass};
    const XmlObject again = Run();
    ASSERT_FALSE(again.ChildrenNamed("output").empty());
    EXPECT_EQ(again.ChildrenNamed("output")[0]->GetText(), "");
}

TEST_F(Harness, CatalogElementFlagsAndRetriesParameter)
{
    test_->SetCatalogFields("no card", 30, true);
    const XmlObject element(test_->ToXml());
    EXPECT_EQ(
        fixture::AttributeNames(element),
        (std::vector<std::string>{"name", "caption", "description", "interactive", "requiresMedia", "requiresEquipment",
                                  "quick", "complete", "requiresWindow", "localOnly", "singleThread", "destructive",
                                  "romTest", "fieldtest", "runMeNow", "disableUITime", "unavailable"}));
    const auto parameters = element.Select("parameter");
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0]->GetAttribute("name"), "retries");
    EXPECT_EQ(parameters[0]->GetAttribute("max"), "5");
    EXPECT_EQ(parameters[1]->GetAttribute("name"), "Flag");
    // With romTest set the retries parameter disappears and Flag alone remains, in line with such
    // a test being tried once. The empty, zero and false fields must drop their attributes
    // altogether, not write them with empty values.
    test_->SetRomTest(true);
    test_->SetCatalogFields("", 0, false);
    const XmlObject rom(test_->ToXml());
    EXPECT_EQ(rom.Select("parameter").size(), 1u);
    EXPECT_EQ(rom.FindAttribute("runMeNow"), nullptr);
    EXPECT_EQ(rom.FindAttribute("disableUITime"), nullptr);
}

TEST_F(Harness, RoundTripOfTheTestMembers)
{
    test_->SetCaption("Alpha");
    test_->SetInteractive(true);
    // Gives loop and state values that only a run sets, so the copy below cannot match by holding
    // defaults.
    Run("loop=\"4\"");
    optstream out;
    out.WritePointer(&device_);
    iptstream in(out.Bytes(), StreamSource::Memory);
    std::unique_ptr<Device> restored(in.ReadOwnedPointer<Device>());
    // The leading colons are needed: inside a fixture, plain Test would name the googletest base
    // class.
    const ::Test* copy = restored->FindTest("alpha");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCaption(), "Alpha");
    EXPECT_EQ(copy->GetLoop(), 4);
    EXPECT_EQ(copy->GetState(), "passed");
    EXPECT_TRUE(XmlObject(copy->ToXml()).GetAttribute("interactive") == "1");
}

}  // namespace
