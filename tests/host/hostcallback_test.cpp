/*
 * Tests the parsing of XML replies into elements and the callback that receives a component's
 * prompts, events and progress. Most tests call Handle directly, which gives a reply text or
 * nothing; Entry is the static route to the object last given to Install and returns an array the
 * caller must release. The PromptAnswerer passed in decides where answers come from: a file, a
 * pair of streams or nowhere. Install keeps a pointer to a local object, so a test must take it
 * out again before that object ends.
 */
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

// The options carry no values, so an answer is the position of the option: 0 for Yes, 1 for No.
const char* const kPrompt = R"(<diagPrompt test="t" device="d" type="button">Are the LEDs on?)"
                            R"(<option caption="Yes"/><option caption="No"/></diagPrompt>)";

TEST(ReplyElement, AttributesTextAndChildren)
{
    const auto reply = ParseReply(R"(<testResult Device="d" currentState="passed">)"
                                  R"(<output>line &amp; more</output><error caption="E">why</error></testResult>)");
    ASSERT_TRUE(reply);
    // Names match whatever their case: the reply spells this one "Device", and the child "output"
    // is found as "OUTPUT" below.
    EXPECT_EQ(reply->Attribute("device"), "d");
    EXPECT_EQ(reply->Attribute("missing", "none"), "none");
    ASSERT_NE(reply->Child("OUTPUT"), nullptr);
    EXPECT_EQ(reply->Child("output")->text, "line & more");
    EXPECT_EQ(pcidiag::ErrorMessage(*reply->Child("error")), "E - why");
    // Text that cannot be parsed gives an empty result, not an exception.
    EXPECT_FALSE(ParseReply(""));
    EXPECT_FALSE(ParseReply("<unclosed"));
    EXPECT_EQ(pcidiag::EscapeXml(R"(a<b>&"c')"), "a&lt;b&gt;&amp;&quot;c&apos;");
}

// A discovery of many thousand devices answers with more than the parser's default
// limits allow (10 MB in one text or attribute, 16,384 cards' worth): it still parses.
TEST(ReplyElement, RepliesBeyondTenMegabytesParse)
{
    // 11 << 20 is 11,534,336 characters.
    const std::string big(11 << 20, 'x');
    const auto text = ParseReply("<idResult><device name=\"d\">" + big + "</device></idResult>");
    ASSERT_TRUE(text);
    ASSERT_NE(text->Child("device"), nullptr);
    EXPECT_EQ(text->Child("device")->text.size(), big.size());
    std::string reason;
    const auto attribute = ParseReply("<error caption=\"Device not found\" text=\"" + big + "\"/>", &reason);
    ASSERT_TRUE(attribute) << reason;
    EXPECT_EQ(attribute->Attribute("text").size(), big.size());
}

// Without the default limits, entities nested a few levels deep would expand to
// gigabytes: no reply carries a document type, so none is read, whatever it declares.
TEST(ReplyElement, ADocumentTypeIsRefusedBeforeItsEntities)
{
    std::string entities = "<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        // Each level names the one before it ten times: e1 expands to 10 copies of "lol" or 30
        // characters, and e9 to 10^9 copies or about 3 GB.
        entities += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            entities += "&e" + std::to_string(level - 1) + ";";
        entities += "\">";
    }
    // The second reply declares no entities at all, which shows that the document type itself is
    // refused and not the expansion.
    for (const std::string& reply : {"<!DOCTYPE r [" + entities + "]>\n<r a=\"&e9;\">&e9;</r>",
                                     std::string("<?xml version=\"1.0\"?><!DOCTYPE r><r/>")}) {
        std::string reason;
        EXPECT_FALSE(ParseReply(reply, &reason));
        EXPECT_NE(reason.find("a document type is not allowed"), std::string::npos) << reason;
    }
}

TEST(HostCallback, AnswersFromTheFileInOrderThenNone)
{
    const std::string file = "host_answers_test.txt";
    {
        // The inner scope closes the stream, so both lines are on disk before the answerer opens
        // the file. The first ends in CR LF, and the CR must not show up in the reply.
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
    // A missing file is reported when the answerer is made, not at the first prompt.
    EXPECT_THROW(PromptAnswerer::FromFile("no_such_answers.txt"), std::runtime_error);
}

// The answers are read as the prompts come, not whole at the start: a line the file gains
// before its prompt is the answer to it, and a large file costs one line at a time.
TEST(HostCallback, ReadsEachAnswerWhenItsPromptComes)
{
    const std::string file = "host_answers_late_test.txt";
    std::ofstream(file) << "1\n";
    HostCallback callback(PromptAnswerer::FromFile(file), nullptr);
    // Appended after the callback was built on the file. The temporary stream closes at the end of
    // the statement, so the line is written before the first prompt is handled.
    std::ofstream(file, std::ios::app) << "0\r\n";
    EXPECT_EQ(callback.Handle(kPrompt), R"(<reply value="1"/>)");
    EXPECT_EQ(callback.Handle(kPrompt), R"(<reply value="0"/>)");
    EXPECT_EQ(callback.Handle(kPrompt), std::nullopt);
    std::remove(file.c_str());
}

TEST(HostCallback, WithoutAnswersEveryPromptGetsNone)
{
    HostCallback callback(PromptAnswerer(), nullptr);
    EXPECT_EQ(callback.Handle(kPrompt), std::nullopt);
    HostCallback::Install(&callback);
    // With no answer, Entry returns a null pointer, the counterpart of Handle's nullopt.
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
    // Taken out before the ASSERT, because a failing ASSERT returns at once and would leave the
    // installed pointer aimed at a destroyed callback. The reply is an allocation of its own and
    // stays valid.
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
    // Only prompts are answered; events and updates just write a line to the stream. A null
    // stream, as in quiet below, means they are accepted and not shown.
    HostCallback shown(PromptAnswerer(), &events);
    EXPECT_EQ(shown.Handle(R"(<diagEvent component="c" caption="Test Started" description="Bus - Read"/>)"),
              std::nullopt);
    shown.Handle(R"(<diagUpdate device="pcibus0" test="ReadTest" percentComplete="40" currentState="running"/>)");
    EXPECT_EQ(events.str(), "event: Test Started: Bus - Read\nprogress: pcibus0 ReadTest 40% running\n");
    HostCallback quiet(PromptAnswerer(), nullptr);
    EXPECT_EQ(quiet.Handle(R"(<diagEvent caption="x"/>)"), std::nullopt);
}

}  // namespace
