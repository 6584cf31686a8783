/*
 * Checks how a test asks the operator a question and turns the reply into a result. The fixture's
 * host plays the program that would show the prompt: a responder receives what is sent and returns
 * the answer text, and the host records the elements for later inspection. A test may ask in
 * place, which blocks it until the answer arrives, or through a ConcurrentPrompt that waits on a
 * thread of its own. A missing or unusable answer is an error, thrown in the first case and stored
 * in the prompt in the second.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <thread>

#include "common/foundation/pmrerror.h"
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/testframework/concurrentprompt.h"
#include "common/testframework/prompt.h"
#include "device_fixture.h"

using fixture::ComponentScope;
using fixture::Host;
using fixture::Outcome;
using fixture::ScriptedDevice;
using fixture::ScriptedTest;

namespace {

// Answers every prompt with the reply text given (empty: no reply at all).
void AnswerPrompts(const std::string& reply)
{
    // The reply is captured by value because the responder is called long after this function has
    // returned. Elements other than prompts, such as events, get an empty answer.
    Host::Instance().SetResponder(
        [reply](const XmlObject& sent) { return sent.GetName() == "diagPrompt" ? reply : std::string(); });
}

// Gives the cases a device with one interactive test. The device takes over the raw test pointer,
// so the fixture must not delete it.
class Prompts : public ::testing::Test {
protected:
    Prompts() : device_("hotplug", false)
    {
        device_.SetCaption("Hot-plug controller");
        test_ = new ScriptedTest("leds", &device_);
        test_->SetInteractive(true);
        device_.AddTest(test_);
    }

    // A test run whose try asks "Are the LEDs on?" with Yes/No and passes on "Yes".
    XmlObject RunYesNoTest()
    {
        // The outcome starts as Fail and the hook changes it for answer 0, the index of "Yes". If
        // PromptButtons throws, the assignment is skipped and Fail stands.
        test_->script = {Outcome::Fail};
        test_->during = [](ScriptedTest& test, int) {
            if (test.PromptButtons("Are the LEDs on?", "Yes", "No") == 0)
                test.script = {Outcome::Pass};
        };
        XmlObject command = fixture::Command(R"(<runTest test="leds" retries="0"/>)");
        return XmlObject(test_->Execute(command));
    }

    XmlObject LastPrompt() const
    {
        // Without any prompt an empty element is returned, since back() on an empty vector is
        // undefined; attribute checks then fail in an orderly way.
        const auto prompts = Host::Instance().SentNamed("diagPrompt");
        return prompts.empty() ? XmlObject() : prompts.back();
    }

    // Declared first so that it is set up before the device and torn down after it.
    ComponentScope scope_;
    ScriptedDevice device_;
    ScriptedTest* test_ = nullptr;
};

// One operator reply with the state it must lead to; an empty errorCaption means that the result
// may hold no error element.
struct AnswerCase {
    std::string reply;
    std::string state;
    std::string errorCaption;
};

class PromptedTest : public Prompts, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PromptedTest, OnlyAnExplicitYesPasses)
{
    AnswerPrompts(GetParam().reply);
    const XmlObject result = RunYesNoTest();
    EXPECT_EQ(result.GetAttribute("currentState"), GetParam().state);
    const auto errors = result.ChildrenNamed("error");
    if (GetParam().errorCaption.empty()) {
        EXPECT_TRUE(errors.empty());
    } else {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]->GetAttribute("caption"), GetParam().errorCaption);
    }
}

// Two buttons make 0 and 1 the valid indexes, so 2 and -1 are refused just like text that is no
// number. The reply "1" is a real "No": the test fails by its own outcome, which is why its
// caption differs from the one for an unusable answer.
INSTANTIATE_TEST_SUITE_P(
    Replies, PromptedTest,
    ::testing::Values(AnswerCase{R"(<reply value="0"/>)", "passed", ""},
                      AnswerCase{R"(<reply value="1"/>)", "failed", "Missing Error Description"},
                      AnswerCase{"", "failed", "No answer from the operator"},
                      AnswerCase{R"(<reply/>)", "failed", "No answer from the operator"},
                      AnswerCase{R"(<reply value=""/>)", "failed", "No answer from the operator"},
                      AnswerCase{R"(<reply value="yes"/>)", "failed", "No answer from the operator"},
                      AnswerCase{R"(<reply value="2"/>)", "failed", "No answer from the operator"},
                      AnswerCase{R"(<reply value="-1"/>)", "failed", "No answer from the operator"}));

TEST_F(Prompts, PromptElementEventAndState)
{
    std::string stateWhileAsked;
    Host::Instance().SetResponder([&](const XmlObject& sent) -> std::string {
        if (sent.GetName() != "diagPrompt")
            return "";
        // Read from inside the responder, while the prompt is still pending; this is the moment at
        // which the waiting state can be seen.
        stateWhileAsked = test_->GetState();
        // The upper-case name shows that the reply's attribute is matched ignoring case.
        return R"(<reply VALUE="1"/>)";
    });
    // Set to a known state so that the check below proves the prompt puts back what it found.
    test_->SetState("running");
    EXPECT_EQ(test_->PromptButtons("Pick", "", "Second"), 1);
    EXPECT_EQ(stateWhileAsked, "waitingForPrompt");
    EXPECT_EQ(test_->GetState(), "running");
    const XmlObject prompt = LastPrompt();
    EXPECT_EQ(fixture::AttributeNames(prompt), (std::vector<std::string>{"test", "device", "type", "width", "height",
                                                                         "loop", "recordNum", "imageLocation"}));
    EXPECT_EQ(prompt.GetAttribute("type"), "button");
    EXPECT_EQ(prompt.GetAttribute("width"), "500");
    EXPECT_EQ(prompt.GetAttribute("height"), "200");
    EXPECT_EQ(Trim(prompt.GetText()), "Pick");  // the writer indents the option children
    const auto options = prompt.ChildrenNamed("option");
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0]->GetAttribute("caption"), "");
    EXPECT_EQ(options[1]->GetAttribute("caption"), "Second");
    const auto events = Host::Instance().SentNamed("diagEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].GetAttribute("caption"), "Test Prompts User");
    // The description joins device caption, test name and question, using the caption "Hot-plug
    // controller" and not the device name "hotplug".
    EXPECT_EQ(events[0].GetAttribute("description"), "Hot-plug controller - leds;Pick");
}

TEST_F(Prompts, LaterTriesMarkTheQuestion)
{
    AnswerPrompts(R"(<reply value="3"/>)");
    test_->script = {Outcome::Fail};
    test_->during = [](ScriptedTest& test, int) { test.PromptValue("How many?", {}, "edit", "300", "100", "pic.bmp"); };
    // The outcome is a steady Fail, so one retry gives two tries and with them two prompts.
    XmlObject command = fixture::Command(R"(<runTest test="leds" retries="1" loop="2"/>)");
    test_->Execute(command);
    const auto prompts = Host::Instance().SentNamed("diagPrompt");
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].GetText(), "How many?");
    // The second try appends its number, as in "How many? (try #2)" when the word is not
    // translated; the first try asks the plain text.
    EXPECT_EQ(prompts[1].GetText(), "How many?" + FormatString(" (%s #%d)", Translate("try").c_str(), 2));
    EXPECT_EQ(prompts[1].GetAttribute("loop"), "2");
    EXPECT_EQ(prompts[1].GetAttribute("imageLocation"), "pic.bmp");
}

TEST_F(Prompts, WithoutDeviceThePromptSaysSo)
{
    AnswerPrompts(R"(<reply value="0"/>)");
    ScriptedTest orphan("orphan", nullptr);
    orphan.SetInteractive(true);
    EXPECT_EQ(orphan.PromptButtons("Ready?", "OK"), 0);
    EXPECT_EQ(LastPrompt().GetAttribute("device"), "no device name");
    const auto events = Host::Instance().SentNamed("diagEvent");
    ASSERT_EQ(events.size(), 1u);
    // Searching backwards from position 0 can match at the very start alone, so a result of 0
    // means that the text has this prefix.
    EXPECT_EQ(events[0].GetAttribute("description").rfind("no device caption - ", 0), 0u);
}

TEST_F(Prompts, NonInteractiveTestMayNotPrompt)
{
    ScriptedTest quiet("quiet", &device_);
    try {
        quiet.PromptButtons("Ready?", "OK");
        FAIL() << "no error";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "Invalid Prompt: test is not interactive");
    }
    // The refusal has to come before anything goes out, so not even the event may have been sent.
    EXPECT_TRUE(Host::Instance().Sent().empty());
}

TEST_F(Prompts, SuperLedAndBlankTitles)
{
    AnswerPrompts(R"(<reply value="0"/>)");
    test_->during = [](ScriptedTest& test, int) {
        // Thirteen options go one past the last that gets a hotkey: index 11 still has "m", while
        // index 12 has no such attribute at all.
        std::vector<std::string> options(13, "opt");
        test.PromptValue("Which?", options, "button", "500", "200", "");
    };
    XmlObject command = fixture::Command(R"(<runTest test="leds" retries="0" superLedTest="1"/>)");
    test_->Execute(command);
    XmlObject prompt = LastPrompt();
    EXPECT_EQ(prompt.GetAttribute("titleCaption"), "Super LED Test");
    const auto options = prompt.ChildrenNamed("option");
    ASSERT_EQ(options.size(), 13u);
    EXPECT_EQ(options[0]->GetAttribute("hotkey"), "k");
    EXPECT_EQ(options[0]->GetAttribute("image"), "kbDevice.BMP");
    EXPECT_EQ(options[11]->GetAttribute("hotkey"), "m");
    EXPECT_EQ(options[12]->FindAttribute("hotkey"), nullptr);
    // The hook is still in place, so running the same command again asks again; the blank title
    // now wins over the Super LED one.
    test_->SetBlankTitle(true);
    test_->Execute(command);
    EXPECT_EQ(LastPrompt().GetAttribute("titleCaption"), "  ");
}

TEST(PromptNodePrefix, FactoryModeHeadsTheQuestionWithTheNode)
{
    const std::string file = "node_properties_test.xml";
    {
        std::ofstream out(file);
        out << R"(<properties><property name="NodeID" value="N7"/></properties>)";
    }
    EXPECT_EQ(Prompt::AddNodePrefix("Ready?", true, file), "Verify Node: N7\nReady?");
    EXPECT_EQ(Prompt::AddNodePrefix("Ready?", false, file), "Ready?");
    // A file that cannot be found leaves the question unchanged, as does one without a NodeID
    // property further down.
    EXPECT_EQ(Prompt::AddNodePrefix("Ready?", true, "missing_properties.xml"), "Ready?");
    {
        std::ofstream out(file);
        out << R"(<properties><property name="Other" value="x"/></properties>)";
    }
    EXPECT_EQ(Prompt::AddNodePrefix("Ready?", true, file), "Ready?");
    std::remove(file.c_str());
}

TEST(PromptWithoutComponent, GivesNoAnswerSoTheQuestionFails)
{
    ScriptedTest test("alone", nullptr);
    // Being interactive rules out the other refusal, so the error must come from the missing
    // answer: no ComponentScope exists here.
    test.SetInteractive(true);
    EXPECT_THROW(test.PromptButtons("Ready?", "OK"), PmrError);
}

TEST_F(Prompts, ConcurrentPromptAnswersOnItsOwnThread)
{
    AnswerPrompts(R"(<reply value="7"/>)");
    ConcurrentPrompt* prompt = test_->PromptLedSelection();
    ASSERT_NE(prompt, nullptr);
    // The answer is produced on the prompt's thread, so it has to be joined before the results are
    // read.
    prompt->Join();
    EXPECT_TRUE(prompt->IsFinished());
    EXPECT_EQ(prompt->GetAnswer(), 7);
    EXPECT_EQ(prompt->GetFailure(), "");
    EXPECT_EQ(test_->LedSelectionCaption(*prompt), "Green Power LED");
    EXPECT_EQ(LastPrompt().ChildrenNamed("option").size(), 12u);
}

TEST_F(Prompts, ConcurrentPromptWithoutAnswerReportsTheFailure)
{
    AnswerPrompts("");
    ConcurrentPrompt* prompt = test_->PromptConcurrently("Ready?", {"OK"}, "button", "500", "200", "");
    prompt->Join();
    // The failure does not reach the caller as an exception here: the answer is -1 and the reason
    // is kept as text. The caption lookup then gives an empty string.
    EXPECT_EQ(prompt->GetAnswer(), -1);
    EXPECT_EQ(prompt->GetFailure(), "No answer from the operator");
    EXPECT_EQ(test_->LedSelectionCaption(*prompt), "");
}

TEST_F(Prompts, TestDestroyedWhilePromptRunsWaitsForIt)
{
    std::atomic<bool> release{false};
    Host::Instance().SetResponder([&](const XmlObject& sent) -> std::string {
        if (sent.GetName() != "diagPrompt")
            return "";
        // Keeps the prompt pending until the flag is set, so that the test can be destroyed while
        // its prompt is still running.
        while (!release)
            std::this_thread::yield();
        return R"(<reply value="0"/>)";
    });
    auto* test = new ScriptedTest("slow", &device_);
    test->SetInteractive(true);
    device_.AddTest(test);
    ConcurrentPrompt* prompt = test->PromptConcurrently("Ready?", {"OK"}, "button", "500", "200", "");
    // The flag must be set from another thread: the main thread goes on to AddTest, which waits
    // for the prompt, and setting the flag after that call would deadlock.
    std::thread releaser([&] { release = true; });
    device_.AddTest(new ScriptedTest("slow", &device_));  // deletes the prompting test
    releaser.join();
    (void)prompt;
    EXPECT_EQ(Host::Instance().SentNamed("diagPrompt").size(), 1u);
}

}  // namespace
