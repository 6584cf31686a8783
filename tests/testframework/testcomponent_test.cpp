/*
 * Checks the messages a component sends to its host and how it waits for a device to become ready.
 * The fixture installs two plain functions, one recording each message and one recording each
 * sleep, so the cases run without a real host or real delays. Both functions and the canned reply
 * work through variables at namespace scope, which SetUp clears. A case sets the reply if it needs
 * one, calls the component and then inspects what was recorded.
 */
#include "common/testframework/testcomponent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/foundation/pmrerror.h"
#include "common/foundation/systime.h"
#include "common/foundation/xmlobject.h"

namespace {

// The least that makes the base class usable: fixed texts for the required answers, and a Clone
// that relies on the copy constructor.
class BareComponent : public TestComponent {
public:
    void CopyFrom(const Persistent& /*other*/) override {}
    std::string GetClassName() const override { return "BareComponent"; }
    Persistent* Clone() const override { return new BareComponent(*this); }
    std::string Catalog() override { return "<catResult/>"; }
    std::string ID() override { return "<idResult/>"; }
};

std::vector<std::string> sent;
std::string reply;

// A plain function cannot carry state, hence the shared variables. An empty reply is sent back as
// null; otherwise each call hands out a new array, including the closing zero, and keeps no
// pointer to it.
char* Recording(const char* xml)
{
    sent.emplace_back(xml);
    if (reply.empty()) {
        return nullptr;
    }
    char* answer = new char[reply.size() + 1];
    std::memcpy(answer, reply.c_str(), reply.size() + 1);
    return answer;
}

std::vector<std::int16_t> sleeps;

void RecordSleep(std::int16_t ms)
{
    sleeps.push_back(ms);
}

class TestComponentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sent.clear();
        sleeps.clear();
        reply.clear();
        previousSleep_ = SetSleepFunction(&RecordSleep);
        component.SetHostCallback(&Recording);
        component.SetName("pci.so");
    }
    void TearDown() override { SetSleepFunction(previousSleep_); }

    BareComponent component;
    SleepFunction previousSleep_ = nullptr;
};

TEST_F(TestComponentTest, SendToHostCopiesTheAnswerAndReleasesIt)
{
    reply = "<answer value=\"1\"/>";
    EXPECT_EQ(component.SendToHost("<ask/>"), reply);
    reply.clear();
    EXPECT_EQ(component.SendToHost("<ask/>"), "") << "a null answer is the empty text";
    EXPECT_EQ(sent, (std::vector<std::string>{"<ask/>", "<ask/>"}));

    // Without a callback the send must throw and not return the empty text, which already stands
    // for a null answer.
    component.SetHostCallback(nullptr);
    try {
        component.SendToHost("<ask/>");
        ADD_FAILURE() << "sent without a callback";
    } catch (const PmrError& e) {
        EXPECT_EQ(e.caption, "Event callback not registered!");
        EXPECT_EQ(e.text, "");
    }
}

TEST_F(TestComponentTest, EventsCarryTheComponentName)
{
    component.SendEvent("Building Catalog", "now");
    ASSERT_EQ(sent.size(), 1U);
    const XmlObject event(sent[0]);
    EXPECT_EQ(event.GetName(), "diagEvent");
    std::vector<std::string> names;
    for (auto it = event.AttributesBegin(); it != event.AttributesEnd(); ++it) {
        names.emplace_back(it->GetName());
    }
    // Compares names and order together, so an extra attribute fails as well.
    EXPECT_EQ(names, (std::vector<std::string>{"component", "caption", "description"}));
    EXPECT_EQ(event.GetAttribute("component"), "pci.so");
    EXPECT_EQ(event.GetAttribute("description"), "now");
}

TEST_F(TestComponentTest, MakeUpdateNamesTheDeviceOnlyWhenGiven)
{
    const XmlObject update(component.MakeUpdate(nullptr, "driver", "running"));
    EXPECT_EQ(update.GetName(), "diagUpdate");
    EXPECT_EQ(update.FindAttribute("device"), nullptr);
    EXPECT_EQ(update.GetAttribute("name"), "driver");
    EXPECT_EQ(update.GetAttribute("resourceState"), "running");
}

TEST_F(TestComponentTest, WaitUntilReadyTriesOncePerStartedThreeSeconds)
{
    // One try is made for each started block of three seconds: 10 gives 4, 4 gives 2 and 3 gives
    // 1, while zero and negative timeouts give none and report the timeout at once. A device ready
    // at the first check causes no message at all.
    const struct {
        std::int32_t timeout;
        int readyAfterChecks;  // -1: never
        std::size_t tries;
        const char* outcome;  // "" for no update at all
    } cases[] = {
        {10, -1, 4, "Initialization timeout"},
        {0, -1, 0, "Initialization timeout"},
        {3, -1, 1, "Initialization timeout"},
        {4, -1, 2, "Initialization timeout"},
        {-5, -1, 0, "Initialization timeout"},
        {10, 0, 0, ""},
        {10, 2, 1, "running"},
        {10, 4, 3, "running"},
    };
    for (const auto& c : cases) {
        SetUp();
        int checks = 0;
        // Answers false for the given number of calls and true from then on. With 2, the third
        // call succeeds and one sleep is expected; with 4, the fifth call succeeds after three
        // sleeps.
        const auto ready = [&] { return c.readyAfterChecks >= 0 && checks++ >= c.readyAfterChecks; };
        component.WaitUntilReady(nullptr, ready, "board", c.timeout);
        SCOPED_TRACE(testing::Message() << "timeout " << c.timeout << " ready after " << c.readyAfterChecks);
        EXPECT_EQ(sleeps, std::vector<std::int16_t>(c.tries, 3000));
        if (*c.outcome == '\0') {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        // One "Initializing" message per sleep, plus the closing one that gives the outcome.
        ASSERT_EQ(sent.size(), c.tries + 1);
        for (std::size_t i = 0; i < c.tries; ++i) {
            EXPECT_EQ(XmlObject(sent[i]).GetAttribute("resourceState"), "Initializing");
        }
        EXPECT_EQ(XmlObject(sent.back()).GetAttribute("resourceState"), c.outcome);
    }
}

}  // namespace
