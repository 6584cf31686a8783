#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/hostcallback.h"
#include "host/replyelement.h"

using pcidiag::HostCallback;
using pcidiag::ParseReply;
using pcidiag::PromptAnswerer;

namespace {

const char* const kPrompt = R"(<diagPrompt test="t" device="d" type="button">Are the LEDs on?)"
                            R"(<option caption="Yes"/><option caption="No"/></diagPrompt>)";

TEST(ReplyElement, AttributesTextAndChildren)
{
    const auto reply = ParseReply(R"(<testResult Device="d" currentState="passed">)"
                                  R"(<output>line &amp; more</output><error caption="E">why</error></testResult>)");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Attribute("device"), "d");
    EXPECT_EQ(reply->Attribute("missing", "none"), "none");
    ASSERT_NE(reply->Child("OUTPUT"), nullptr);
    EXPECT_EQ(reply->Child("output")->text, "line & more");
    EXPECT_EQ(pcidiag::ErrorMessage(*reply->Child("error")), "E - why");
    EXPECT_FALSE(ParseReply(""));
    EXPECT_FALSE(ParseReply("<unclosed"));
    EXPECT_EQ(pcidiag::EscapeXml(R"(a<b>&"c')"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

TEST(HostCallback, AnswersFromTheFileInOrderThenNone)
{
    const std::string file = "host_answers_test.txt";
    {
        std::ofstream out(file);
        out << "1\r\n0\n";
    }
    std::ostringstream events;
    HostCallback callback(PromptAnswerer::FromFile(file), &events);
    EXPECT_EQ(callback.Handle(kPrompt), R"(<reply value="1"/>)");
    EXPECT_EQ(callback.Handle(kPrompt), R"(<reply value="0"/>)");
    EXPECT_EQ(callback.Handle(kPrompt), std::nullopt);
    EXPECT_NE(events.str().find("prompt: Are the LEDs on? -> (no answer)"), std::string::npos);
    std::remove(file.c_str());
    EXPECT_THROW(PromptAnswerer::FromFile("no_such_answers.txt"), std::runtime_error);
}

TEST(HostCallback, WithoutAnswersEveryPromptGetsNone)
{
    HostCallback callback(PromptAnswerer(), nullptr);
    EXPECT_EQ(callback.Handle(kPrompt), std::nullopt);
    HostCallback::Install(&callback);
    EXPECT_EQ(HostCallback::Entry(kPrompt), nullptr);
    HostCallback::Install(nullptr);
}

TEST(HostCallback, TerminalAnswerIsTheTypedLineAndOptionsAreListed)
{
    std::istringstream typed("1\n");
    std::ostringstream shown;
    HostCallback callback(PromptAnswerer::Interactive(typed, shown), nullptr);
    HostCallback::Install(&callback);
    char* reply = HostCallback::Entry(kPrompt);
    HostCallback::Install(nullptr);
    ASSERT_NE(reply, nullptr);
    EXPECT_STREQ(reply, R"(<reply value="1"/>)");
    delete[] reply;  // as the component releases it
    EXPECT_NE(shown.str().find("[0] Yes"), std::string::npos);
    EXPECT_NE(shown.str().find("[1] No"), std::string::npos);
}

TEST(HostCallback, EventsAndProgressAreShownOnlyWhenAsked)
{
    std::ostringstream events;
    HostCallback shown(PromptAnswerer(), &events);
    EXPECT_EQ(shown.Handle(R"(<diagEvent component="c" caption="Test Started" description="Bus - Read"/>)"),
              std::nullopt);
    shown.Handle(R"(<diagUpdate device="pcibus0" test="ReadTest" percentComplete="40" currentState="running"/>)");
    EXPECT_EQ(events.str(), "event: Test Started: Bus - Read\nprogress: pcibus0 ReadTest 40% running\n");
    HostCallback quiet(PromptAnswerer(), nullptr);
    EXPECT_EQ(quiet.Handle(R"(<diagEvent caption="x"/>)"), std::nullopt);
}

}  // namespace
