// The host's whole call order through the exports of a loaded component library.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/testframework/testcomponent.h"
#include "component/hostrecorder.h"
#include "component/loadedcomponent.h"
#include "component/scratchfiles.h"
#include "support/childprocess.h"

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends and a reader sees
// the whole file as soon as this returns. Binary mode keeps the bytes as given, and an existing
// file is truncated first.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every test works on the same loaded library, so what the library holds for the process outlives
// a single test. SetUp and TearDown therefore discard any component, and tests that look at the
// start and stop counters compare with a value read at their own beginning.
class Exports : public ::testing::Test {
protected:
    static LoadedComponent& Library()
    {
        // Constructed at the first call and kept until the process ends, so the tests share one
        // loaded library and its running counters.
        static LoadedComponent library;
        return library;
    }
    void SetUp() override
    {
        HostRecorder::Instance().Reset();
        // Null settings discard a component without saving it, so each test begins uninitialized
        // whatever ran before.
        lib.uninitialize(nullptr);
    }
    void TearDown() override { lib.uninitialize(nullptr); }

    // Initialized with the recorder as callback.
    void Start(const std::string& settings = "<settings component=\"fixture.so\"/>")
    {
        // Initialize has to come first: it makes a new component, and a callback registered with
        // an earlier one no longer counts. A failed assertion below returns from this helper
        // alone; the calling test goes on.
        lib.initialize(settings.c_str());
        ASSERT_TRUE(lib.isInitialized());
        lib.RegisterCallback(&HostRecorder::Callback);
    }
    // Parses the texts the recorder has taken since its last Reset, in the order Received gives
    // them. The result is a snapshot, so a later command needs a new call.
    std::vector<XmlObject> Events()
    {
        std::vector<XmlObject> events;
        for (const std::string& text : HostRecorder::Instance().Received()) {
            events.emplace_back(text);
        }
        return events;
    }
    // The path and the extra text are put in as they stand, without escaping, so neither may hold
    // characters that would break the XML. The extra text is meant for further attributes such as
    // component.
    std::string Settings(const fs::path& file, const std::string& extra = "")
    {
        return "<settings persistentFilename=\"" + file.string() + "\" " + extra + "/>";
    }

    LoadedComponent& lib = Library();
};

TEST_F(Exports, BeforeInitializeEveryAnswerIsTheUninitializedError)
{
    EXPECT_FALSE(lib.isInitialized());
    // The last entry is not XML at all and still gets the same answer as a proper command, so a
    // missing component is reported ahead of anything wrong with the command.
    for (const char* command : {"<catalog/>", "<getDiagVersion/>", "<nonsense/>", "not xml"}) {
        const XmlObject answer(lib.Command(command));
        EXPECT_EQ(answer.GetName(), "error") << command;
        EXPECT_EQ(answer.GetAttribute("caption"), "Uninitialized Test Component");
        EXPECT_EQ(answer.GetAttribute("errorCode"), "000000");
    }
    // Registering a callback needs a component too, and without one it gets the same error a
    // command gets.
    const XmlObject callbackAnswer(lib.RegisterCallback(&HostRecorder::Callback));
    EXPECT_EQ(callbackAnswer.GetAttribute("caption"), "Uninitialized Test Component");
    // Releasing more often than received does nothing.
    lib.freeLastExecute();
    lib.freeLastExecute();
    lib.freeLastCallback();
    lib.initializeTranslator(nullptr);
    EXPECT_FALSE(lib.isInitialized());
}

TEST_F(Exports, SetCallbackAnswersSuccessAndIsNeededAfterEveryInitialize)
{
    lib.initialize("<settings/>");
    const XmlObject answer(lib.RegisterCallback(&HostRecorder::Callback));
    EXPECT_EQ(answer.GetName(), "diagOutput");
    EXPECT_EQ(answer.GetAttribute("type"), "setCallback");
    EXPECT_EQ(answer.GetAttribute("status"), "Success");

    // The second initialize replaces the component, and the callback registered just above goes
    // with it. The catalog command is therefore refused until setCallback is called again.
    lib.initialize("<settings/>");
    const XmlObject error(lib.Command("<catalog/>"));
    EXPECT_EQ(error.GetName(), "error");
    EXPECT_EQ(error.GetAttribute("caption"), "Event callback not registered!");
}

// The rows run in order on one component. The id rows discover fixture0 before the later rows name
// it; with the device missing, runDiagnosis would answer diagOutput and not diagnosisResult. The
// bare diagRun row is an error although diagRun is accepted as a child of diagRunEnd, since it is
// the root element that names the command.
TEST_F(Exports, CommandsAreMatchedIgnoringCase)
{
    Start();
    const struct {
        const char* command;
        const char* answerName;  // "" for the empty text
    } cases[] = {
        {"<catalog/>", "catResult"},
        {"<CATALOG/>", "catResult"},
        {"<Catalog/>", "catResult"},
        {"<id/>", "idResult"},
        {"<ID/>", "idResult"},
        {"<getDiagVersion/>", "diagVersion"},
        {"<GETDIAGVERSION/>", "diagVersion"},
        {"<deviceAction device=\"none\"/>", ""},
        {"<DEVICEACTION/>", ""},
        {"<diagRunBegin/>", ""},
        {"<diagRunEnd><diagRun/></diagRunEnd>", ""},
        {"<diagRun/>", "error"},
        {"<runTest device=\"fixture0\" test=\"pass\"/>", "testResult"},
        {"<RUNTEST device=\"fixture0\" test=\"pass\"/>", "testResult"},
        {"<cancelTest device=\"fixture0\" test=\"pass\"/>", "diagOutput"},
        {"<runDiagnosis device=\"fixture0\"/>", "diagnosisResult"},
    };
    for (const auto& c : cases) {
        const std::string text = lib.Command(c.command);
        // An empty reply has no root element whose name could be compared, so it is checked as
        // plain text.
        if (*c.answerName == '\0') {
            EXPECT_EQ(text, "") << c.command;
        } else {
            EXPECT_EQ(XmlObject(text).GetName(), c.answerName) << c.command << "\n" << text;
        }
    }
    // The version reply is compared byte for byte, not just by its element name as in the table.
    EXPECT_EQ(lib.Command("<getDiagVersion/>"), VersionLine());
}

TEST_F(Exports, InvalidCommandAnswersTheErrorAndSendsTheErrorEvent)
{
    Start();
    const XmlObject answer(lib.Command("<diagRun/>"));
    EXPECT_EQ(answer.GetName(), "error");
    EXPECT_EQ(answer.GetAttribute("caption"), "Invalid Command");
    EXPECT_EQ(answer.GetText(), "diagRun");
    EXPECT_EQ(answer.GetAttribute("errorCode"), "000000");
    // One refused command gives one event. Its description joins the answer's error code and its
    // text: 000000, then the separator, then diagRun. The component name comes from the settings
    // Start passes by default.
    const std::vector<XmlObject> events = Events();
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].GetName(), "diagEvent");
    EXPECT_EQ(events[0].GetAttribute("component"), "fixture.so");
    EXPECT_EQ(events[0].GetAttribute("caption"), "Error");
    EXPECT_EQ(events[0].GetAttribute("description"), "000000 - ;diagRun");
}

TEST_F(Exports, ErrorsAreAnsweredEvenWithoutACallback)
{
    lib.initialize("<settings/>");
    // The command's name is judged before the callback is asked for. The unknown bogus is called
    // invalid, while the known id gets as far as the complaint about the missing callback.
    const XmlObject invalid(lib.Command("<bogus/>"));
    EXPECT_EQ(invalid.GetAttribute("caption"), "Invalid Command");
    const XmlObject noCallback(lib.Command("<id/>"));
    EXPECT_EQ(noCallback.GetAttribute("caption"), "Event callback not registered!");
}

TEST_F(Exports, FailuresOfEveryKindBecomeAnswers)
{
    Start();
    // Discovery makes fixture0 known, which the actions below are addressed to.
    lib.Command("<id/>");
    HostRecorder::Instance().Reset();
    // Each row makes the device action fail in another way and gives the reply expected for it.
    // Only the first kind also reaches the host as an event; the warning and the two internal
    // errors are seen in the reply alone.
    const struct {
        const char* action;
        const char* answerName;
        const char* caption;
        bool errorEvent;
    } cases[] = {
        {"error", "error", "Fixture action failed", true},
        {"warning", "warning", "Fixture action warning", false},
        {"std", "error", "Zephra Diagnostics internal error", false},
        {"other", "error", "Zephra Diagnostics internal error", false},
    };
    for (const auto& c : cases) {
        // Events pile up in the recorder, so it is emptied before each row to make the count below
        // belong to that row only.
        HostRecorder::Instance().Reset();
        const XmlObject answer(
            lib.Command(std::string("<deviceAction device=\"fixture0\" action=\"") + c.action + "\"/>"));
        EXPECT_EQ(answer.GetName(), c.answerName) << c.action;
        EXPECT_EQ(answer.GetAttribute("caption"), c.caption) << c.action;
        EXPECT_EQ(Events().size(), c.errorEvent ? 1U : 0U) << c.action;
    }
    // A command cut short and a null pointer both have to come back as an error reply, without an
    // exception or a crash reaching the host.
    EXPECT_EQ(XmlObject(lib.Command("<unclosed")).GetName(), "error");
    EXPECT_EQ(XmlObject(lib.execute(nullptr)).GetName(), "error");
    // Pairs with the direct execute call above, whose reply stays with the library until it is
    // released.
    lib.freeLastExecute();
    // None of the failures above costs the host its component; it can go on sending commands.
    EXPECT_TRUE(lib.isInitialized());
}

TEST_F(Exports, RunTestAnswersAResultForEveryOutcome)
{
    Start();
    lib.Command("<id/>");
    // A runTest that cannot even start, because the device or the test is unknown, still answers a
    // failed testResult with the reason as its error child. The two param rows show both sides of
    // a limit: a count of 3 that matches expect passes, and a count of 11 is turned down as out of
    // range.
    const struct {
        const char* attributes;
        const char* state;
        const char* errorCaption;  // "" for no error child
    } cases[] = {
        {"device=\"fixture0\" test=\"pass\"", "passed", ""},
        {"device=\"fixture1\" test=\"pass\"", "passed", ""},
        {"device=\"fixture0\" test=\"fail\"", "failed", "Missing Error Description"},
        {"device=\"fixture0\" test=\"pmrError\"", "failed", "Fixture failure"},
        {"device=\"fixture0\" test=\"stdError\"", "failed", "Zephra Diagnostics internal error"},
        {"device=\"fixture0\" test=\"param\" count=\"3\" expect=\"3\"", "passed", ""},
        {"device=\"fixture0\" test=\"param\" count=\"11\"", "failed", "Parameter outside acceptable range"},
        {"device=\"fixture9\" test=\"pass\"", "failed", "Device not found"},
        {"device=\"fixture0\" test=\"absent\"", "failed", "Test not found"},
    };
    for (const auto& c : cases) {
        const std::string text = lib.Command(std::string("<runTest ") + c.attributes + " component=\"x\"/>");
        const XmlObject answer(text);
        EXPECT_EQ(answer.GetName(), "testResult") << c.attributes;
        EXPECT_EQ(answer.GetAttribute("currentState"), c.state) << c.attributes << "\n" << text;
        const XmlObject* error = answer.SelectFirst("error");
        // Three ways are kept apart: an error child that must be absent, one that is missing
        // though expected, and one whose caption is compared. The middle branch keeps the last one
        // from using a null pointer, since an EXPECT does not stop the test.
        if (*c.errorCaption == '\0') {
            EXPECT_EQ(error, nullptr) << c.attributes;
        } else if (error == nullptr) {
            ADD_FAILURE() << "no error child: " << c.attributes << "\n" << text;
        } else {
            EXPECT_EQ(error->GetAttribute("caption"), c.errorCaption) << c.attributes;
        }
    }
    // The result repeats the device, test and component of the command even when the device was
    // not found, so the host can match the answer to its request.
    const XmlObject missing(lib.Command("<runTest device=\"fixture9\" test=\"pass\" component=\"x\"/>"));
    EXPECT_EQ(missing.GetAttribute("device"), "fixture9");
    EXPECT_EQ(missing.GetAttribute("test"), "pass");
    EXPECT_EQ(missing.GetAttribute("component"), "x");
}

TEST_F(Exports, PromptsReachTheHostAndTheAnswerDecides)
{
    Start();
    lib.Command("<id/>");
    for (const auto& [answer, state] :
         {std::pair{"<reply value=\"0\"/>", "passed"}, std::pair{"<reply value=\"1\"/>", "failed"}}) {
        // Reset also takes the text the recorder will answer prompts with, so it has to come
        // before the command. The reply value 0 lets the test pass and 1 makes it fail.
        HostRecorder::Instance().Reset(answer);
        const XmlObject result(lib.Command("<runTest device=\"fixture0\" test=\"prompt\"/>"));
        EXPECT_EQ(result.GetAttribute("currentState"), state) << answer;
        // Other events may be sent during the same run, so the prompt is looked for among all of
        // them and not at a fixed place.
        bool prompted = false;
        for (const XmlObject& sent : Events()) {
            prompted = prompted || sent.GetName() == "diagPrompt";
        }
        EXPECT_TRUE(prompted);
    }
}

TEST_F(Exports, CancelTestAnswersByWhatIsFound)
{
    Start();
    lib.Command("<id/>");
    const XmlObject found(lib.Command("<cancelTest device=\"fixture0\" test=\"pass\" component=\"c\"/>"));
    EXPECT_EQ(found.GetName(), "diagOutput");
    EXPECT_EQ(found.GetAttribute("type"), "cancelTest");
    EXPECT_EQ(found.GetAttribute("status"), "Success");
    // The fallback text makes a missing attribute differ from one holding 0, so this shows that
    // the attribute was really written.
    EXPECT_EQ(found.GetAttribute("loop", "absent"), "0");
    EXPECT_EQ(found.GetAttribute("recordNum", "absent"), "0");

    const XmlObject noDevice(lib.Command("<cancelTest device=\"gone\" test=\"pass\" component=\"c\"/>"));
    EXPECT_EQ(noDevice.GetName(), "testResult");
    // Nothing was run, so the result for a missing device has an error child but no state. The
    // runTest command reports failed in the same case.
    EXPECT_EQ(noDevice.FindAttribute("currentState"), nullptr);
    ASSERT_NE(noDevice.SelectFirst("error"), nullptr);
    EXPECT_EQ(noDevice.SelectFirst("error")->GetAttribute("caption"), "Device not found");

    HostRecorder::Instance().Reset();
    // An unknown test on a known device is handled unlike an unknown device: the answer is a bare
    // error, not a testResult, and the host gets one error event as well.
    const XmlObject noTest(lib.Command("<cancelTest device=\"fixture0\" test=\"gone\"/>"));
    EXPECT_EQ(noTest.GetName(), "error");
    EXPECT_EQ(noTest.GetAttribute("caption"), "Test not found");
    ASSERT_EQ(Events().size(), 1U);
    EXPECT_EQ(Events()[0].GetAttribute("caption"), "Error");
}

// The shape of the answer depends on the device. For a known one the root element is
// diagnosisResult; for a missing one it is diagOutput, with diagnosisResult only as its type
// attribute. Code that reads these answers has to accept both.
TEST_F(Exports, RunDiagnosisOfAMissingDeviceIsAFailedResult)
{
    Start();
    const XmlObject answer(lib.Command("<runDiagnosis device=\"gone\" component=\"c\"/>"));
    EXPECT_EQ(answer.GetName(), "diagOutput");
    EXPECT_EQ(answer.GetAttribute("type"), "diagnosisResult");
    EXPECT_EQ(answer.GetAttribute("component"), "c");
    EXPECT_EQ(answer.GetAttribute("device"), "gone");
    EXPECT_EQ(answer.GetAttribute("currentState"), "failed");
    ASSERT_NE(answer.SelectFirst("error"), nullptr);
    EXPECT_EQ(answer.SelectFirst("error")->GetAttribute("caption"), "Device not found");
}

TEST_F(Exports, AFailedCatalogLeavesTheFlagClearedSoDiscoveryNumbers)
{
    Start();
    // The attribute passed here makes the next catalog command fail; the catalog at the end of the
    // test succeeds again.
    lib.Command("<diagRunBegin><diagRun failCatalog=\"1\"/></diagRunBegin>");
    const XmlObject failed(lib.Command("<catalog/>"));
    EXPECT_EQ(failed.GetName(), "error");
    EXPECT_EQ(failed.GetAttribute("caption"), "Fixture catalog failed");
    // The two commands name devices differently: a catalog lists one device called fixture, while
    // discovery lists fixture0 and fixture1. If the failed catalog left the component in its
    // catalog state, the names and the count checked here would be those of the catalog.
    const XmlObject discovered(lib.Command("<id/>"));
    const auto devices = discovered.ChildrenNamed("device");
    ASSERT_EQ(devices.size(), 2U);
    EXPECT_EQ(devices[0]->GetAttribute("name"), "fixture0");
    EXPECT_EQ(devices[1]->GetAttribute("name"), "fixture1");
    const XmlObject catalog(lib.Command("<catalog/>"));
    ASSERT_EQ(catalog.ChildrenNamed("device").size(), 1U);
    EXPECT_EQ(catalog.ChildrenNamed("device")[0]->GetAttribute("name"), "fixture");
}

TEST_F(Exports, RepliesAreReleasedNewestFirst)
{
    Start();
    // Under AddressSanitizer a release out of order shows as a use after free here.
    const char* first = lib.execute("<getDiagVersion/>");
    const char* second = lib.execute("<deviceAction/>");
    const char* third = lib.execute("<diagRun/>");
    // A copy of the text, so the later reads through the pointer have something independent to be
    // compared with.
    const std::string firstText = first;
    // The empty reply takes its own place in the list and needs its own release like the others.
    EXPECT_EQ(std::string(second), "");
    EXPECT_NE(std::string(third).find("Invalid Command"), std::string::npos);
    lib.freeLastExecute();
    EXPECT_EQ(std::string(second), "");
    EXPECT_EQ(std::string(first), firstText);
    lib.freeLastExecute();
    EXPECT_EQ(std::string(first), firstText);
    lib.freeLastExecute();
    // A fourth release for three replies finds the list empty and does nothing.
    lib.freeLastExecute();

    const char* callbackAnswer = lib.setCallback(&HostRecorder::Callback);
    const char* commandAnswer = lib.execute("<getDiagVersion/>");
    // The command's reply is newer than the callback's, so one common list would release the wrong
    // block here and leave the pointer read next dangling.
    lib.freeLastCallback();
    EXPECT_EQ(std::string(commandAnswer), VersionLine()) << "the lists are separate";
    lib.freeLastExecute();
    (void)callbackAnswer;
}

// Asks a parser other than XmlObject, so a leniency of that class cannot hide a malformed text.
// xmlReadMemory gives null for text that is not well formed, and xmlFreeDoc accepts null. After
// the release the pointer is only compared, not followed.
bool ParsesWithLibxml2(const std::string& text)
{
    xmlDocPtr document = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlFreeDoc(document);
    return document != nullptr;
}

// Texts of a command echoed into answers and events may hold any bytes; what the host
// gets must still parse.
TEST_F(Exports, AnswersAndEventsParseWhateverTheCommandHeld)
{
    Start();
    // Empties the recorder, so what is checked at the end was sent for the commands below.
    HostRecorder::Instance().Reset();
    // Two sequences that UTF-8 forbids: a surrogate written as three bytes, and a lead byte of a
    // two-byte character followed by a plain parenthesis.
    const std::string notUtf8 = "\xED\xA0\x80\xC3(";
    for (const std::string& command :
         {"<runTest device=\"" + notUtf8 + "\" test=\"pass\"/>", "<runDiagnosis device=\"" + notUtf8 + "\"/>",
          "<cancelTest device=\"fixture0\" test=\"" + notUtf8 + "\"/>", "<x" + notUtf8 + "/>"}) {
        SCOPED_TRACE(command);
        const std::string answer = lib.Command(command);
        EXPECT_TRUE(ParsesWithLibxml2(answer)) << answer;
        // These three bytes are U+FFFD, the replacement character, in UTF-8. Finding it shows that
        // the bad bytes were exchanged for it and did not vanish from the echoed text.
        EXPECT_NE(answer.find("\xEF\xBF\xBD"), std::string::npos) << "replaced, not dropped: " << answer;
    }
    // Without this check the loop below would pass with nothing to look at.
    ASSERT_FALSE(HostRecorder::Instance().Received().empty());
    for (const std::string& sent : HostRecorder::Instance().Received()) {
        EXPECT_TRUE(ParsesWithLibxml2(sent)) << sent;
    }
}

TEST_F(Exports, RepliesBelongToTheProcessNotToTheThreadThatAsked)
{
    Start();
    const char* first = lib.execute("<getDiagVersion/>");
    const char* second = nullptr;
    // The thread has ended before its reply is read, so storage tied to the thread would be gone
    // by now. The join also makes it safe to read the pointer it set.
    std::thread([&] { second = lib.execute("<diagRun/>"); }).join();
    // Under AddressSanitizer a block released with its thread shows here.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(std::string(second).find("Invalid Command"), std::string::npos) << second;
    // A third thread may release a reply it did not ask for. What goes is second, the newest;
    // first was made on the main thread and is still readable below.
    std::thread([&] { lib.freeLastExecute(); }).join();  // the newest block of the process
    EXPECT_EQ(std::string(first), VersionLine());
    lib.freeLastExecute();

    const char* callbackAnswer = nullptr;
    std::thread([&] { callbackAnswer = lib.setCallback(&HostRecorder::Callback); }).join();
    ASSERT_NE(callbackAnswer, nullptr);
    EXPECT_NE(std::string(callbackAnswer).find("type=\"setCallback\""), std::string::npos) << callbackAnswer;
    lib.freeLastCallback();
}

TEST_F(Exports, SaveRestoreSaveGivesIdenticalBytes)
{
    ScratchDir dir("exports");
    const fs::path file = dir.path() / "component.dat";
    const std::string settings = Settings(file, "component=\"saved.so\"");
    // The counters run on through the whole process, so only the difference from here says
    // anything about this test.
    const int starts = lib.startCount();
    const int stops = lib.stopCount();

    Start(settings);
    EXPECT_FALSE(fs::exists(file)) << "a missing file means a new component";
    lib.Command("<id/>");
    // Settings that name a file make uninitialize save before the component goes. The null pointer
    // used elsewhere discards it.
    lib.uninitialize(settings.c_str());
    EXPECT_FALSE(lib.isInitialized());
    ASSERT_TRUE(fs::exists(file));
    const std::string firstSave = ReadFile(file);

    // This round only restores and saves again, without a command in between, so any difference in
    // the bytes would come from the saving or the reading itself.
    Start(settings);
    lib.uninitialize(settings.c_str());
    EXPECT_EQ(ReadFile(file), firstSave);
    EXPECT_EQ(lib.startCount(), starts + 2);
    EXPECT_EQ(lib.stopCount(), stops + 2);

    // The restored component has the devices, their tests and diagnoses, and takes its
    // name from the settings.
    Start(Settings(file, "component=\"renamed.so\""));
    HostRecorder::Instance().Reset();
    // No id command is sent after this start, so fixture1 can only be known from the file.
    const XmlObject result(lib.Command("<runTest device=\"fixture1\" test=\"pass\"/>"));
    EXPECT_EQ(result.GetAttribute("currentState"), "passed");
    ASSERT_FALSE(Events().empty());
    EXPECT_EQ(Events()[0].GetAttribute("component"), "renamed.so");
    EXPECT_EQ(XmlObject(lib.Command("<runDiagnosis device=\"fixture0\"/>")).GetName(), "diagnosisResult");
    // Discovery had found fixture0 and fixture1 only, so the next number must be unknown after
    // restoring too.
    const XmlObject missing(lib.Command("<runTest device=\"fixture2\" test=\"pass\"/>"));
    EXPECT_EQ(missing.SelectFirst("error")->GetAttribute("caption"), "Device not found");
}

TEST_F(Exports, DiscardingWritesNothing)
{
    ScratchDir dir("exports");
    const fs::path file = dir.path() / "component.dat";
    const int stops = lib.stopCount();
    Start(Settings(file));
    lib.uninitialize(nullptr);
    Start(Settings(file));
    lib.uninitialize("<settings persistentFilename=\"\"/>");
    Start(Settings(file));
    // Initializing over a live component stops it but does not write it, although its settings had
    // named a file.
    lib.initialize(Settings(file).c_str());  // the earlier component is discarded unsaved
    EXPECT_TRUE(lib.isInitialized());
    lib.uninitialize(nullptr);
    EXPECT_FALSE(fs::exists(file));
    // Three uninitialize calls and the one replacement by initialize make four stops.
    EXPECT_EQ(lib.stopCount(), stops + 4);
}

TEST_F(Exports, AFailedSaveKeepsTheComponentAndTheOldFile)
{
    ScratchDir dir("exports");
    const fs::path file = dir.path() / "component.dat";
    Start(Settings(file));
    // Writes a good file first; the failed saves below must leave its bytes alone.
    lib.uninitialize(Settings(file).c_str());
    const std::string saved = ReadFile(file);
    // Read after the first component has stopped, so the loop can demand that the number does not
    // move at all.
    const int stops = lib.stopCount();

    Start(Settings(file));
    lib.Command("<id/>");
    fs::create_directory(dir.path() / "adir");
    // The component stays, and its host hears which file and why as an "Error" event.
    const struct {
        fs::path target;
        const char* reason;
    } cases[] = {
        {dir.path() / "missing" / "component.dat", "No such file or directory"},
        {dir.path() / "adir", "Is a directory"},
        {"/dev/full", "No space left on device"},
    };
    // One component and one callback serve the whole loop, because a failed save leaves both in
    // place. The three targets fail differently: the parent directory is missing, the target is
    // itself a directory, and the device /dev/full reports a full disk when it is written to.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HostRecorder::Instance().Reset();
        lib.uninitialize(Settings(c.target).c_str());
        EXPECT_TRUE(lib.isInitialized());
        EXPECT_EQ(lib.stopCount(), stops);
        const std::vector<XmlObject> events = Events();
        ASSERT_EQ(events.size(), 1U);
        EXPECT_EQ(events[0].GetAttribute("caption"), "Error");
        EXPECT_EQ(events[0].GetAttribute("description"),
                  "the persistence file " + c.target.string() + " could not be written: " + c.reason);
    }
    HostRecorder::Instance().Reset();
    // Without readable settings the library cannot tell whether to save or to discard, so it does
    // neither and keeps the component.
    lib.uninitialize("<settings");  // settings that do not parse: no save, no stop
    EXPECT_TRUE(lib.isInitialized());
    ASSERT_EQ(Events().size(), 1U);
    EXPECT_NE(Events()[0].GetAttribute("description").find("XML Parsing Error"), std::string::npos);
    EXPECT_EQ(ReadFile(file), saved);
}

// A saved state that is there but that this user cannot read fails Initialize with the
// file and the reason, and no save replaces it; acted out as an unprivileged user.
TEST_F(Exports, APersistenceFileThatCannotBeReadFailsInitializeAndIsKept)
{
    // Giving files away and becoming another user both take root's rights, so the test is skipped
    // without them.
    if (geteuid() != 0) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    ScratchDir dir("exports");
    Start(Settings(dir.path() / "saved.dat"));
    lib.Command("<id/>");
    lib.uninitialize(Settings(dir.path() / "saved.dat").c_str());
    const std::string saved = ReadFile(dir.path() / "saved.dat");
    ASSERT_GT(saved.size(), 40U);

    // The other user has to be able to pass through the scratch directory, or both cases would
    // fail there and not at the place they are about. The modes are set by chmod because the
    // process's umask can narrow those given at creation.
    chmod(dir.path().c_str(), 0755);
    fs::create_directory(dir.path() / "shared");
    chmod((dir.path() / "shared").c_str(), 01777);
    fs::create_directory(dir.path() / "closed");
    chmod((dir.path() / "closed").c_str(), 0700);
    // In the first case the user owns the file and may write it but not read it, so permissions
    // alone would not stop a save from replacing it. In the second the file's own mode is open to
    // everyone, and the closed directory above it is what denies access.
    const struct {
        const char* label;
        fs::path file;
        mode_t mode;
    } cases[] = {
        {"the user's own file without read permission", dir.path() / "shared" / "state.dat", 0200},
        {"a file in a directory the user may not search", dir.path() / "closed" / "state.dat", 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(c.file, saved);
        ASSERT_EQ(chown(c.file.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(c.file.c_str(), c.mode), 0);
        const std::string settings = Settings(c.file);
        const std::string expected =
            "the persistence file " + c.file.string() + " could not be read: Permission denied";
        // The change of user stays in the child, so the parent can still prepare and read the
        // files. The verdict goes back as the return value and the actual reason to standard
        // error, since a failed expectation recorded in the child would not show in the parent's
        // results.
        EXPECT_TRUE(InChildProcess(
            [&] {
                lib.initialize(settings.c_str());
                const bool failed = !lib.isInitialized();
                const std::string reason = XmlObject(lib.Command("<id/>")).GetText();
                // Uninitialize names the same file although initialize failed. There is no
                // component to save, so the file must stay as it is.
                lib.uninitialize(settings.c_str());
                if (reason != expected) {
                    std::fprintf(stderr, "reason: %s\n", reason.c_str());
                }
                return failed && reason == expected;
            },
            static_cast<int>(kNobody)));
        EXPECT_EQ(ReadFile(c.file), saved);
    }
}

TEST_F(Exports, DamagedPersistenceFilesLeaveNoComponent)
{
    ScratchDir dir("exports");
    const fs::path good = dir.path() / "good.dat";
    Start(Settings(good));
    lib.Command("<id/>");
    lib.uninitialize(Settings(good).c_str());
    const std::string bytes = ReadFile(good);
    // The edits below reach up to byte 37, so the saved state has to be longer than that for them
    // to fall inside it.
    ASSERT_GT(bytes.size(), 40U);

    // Besides wrong contents, the list cuts the good bytes after one byte, in the middle and just
    // before the end. The last cut shows that even a single missing byte is noticed.
    std::vector<std::string> damaged = {"",
                                        "\x04",
                                        "\x03",
                                        std::string(bytes.size(), '\xff'),
                                        bytes.substr(0, 1),
                                        bytes.substr(0, bytes.size() / 2),
                                        bytes.substr(0, bytes.size() - 1)};
    // Tag, index, class name ("FixtureComponent"), version, then the device count.
    const std::size_t nameStart = 1 + 4 + 4;
    // The name starts at byte 9 and is 16 characters long; with 4 bytes of version after it the
    // device count begins at byte 29.
    const std::size_t countStart = nameStart + 16 + 4;
    std::string flipped = bytes;
    // Flipping this bit changes the case of a letter: the x of FixtureComponent becomes X. The
    // length still fits, so only a comparison of the name itself can find the damage.
    flipped[nameStart + 2] = static_cast<char>(flipped[nameStart + 2] ^ 0x20);
    damaged.push_back(flipped);
    // Replaces the 8 bytes of the count with an enormous number and keeps everything after it, so
    // the file has its proper size but promises far more devices than it holds.
    damaged.push_back(bytes.substr(0, countStart) + std::string(8, '\x7f') + bytes.substr(countStart + 8));
    // The uninitialised error then names the file and the reason.
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const fs::path file = dir.path() / ("damaged" + std::to_string(i));
        WriteFile(file, damaged[i]);
        lib.initialize(Settings(file).c_str());
        EXPECT_FALSE(lib.isInitialized()) << "case " << i;
        const XmlObject answer(lib.Command("<id/>"));
        EXPECT_EQ(answer.GetAttribute("caption"), "Uninitialized Test Component");
        const std::string prefix = "the persistence file " + file.string() + " ";
        EXPECT_EQ(answer.GetText().substr(0, prefix.size()), prefix) << "case " << i;
        // More than 20 characters have to follow the file's name, so an answer that gives the name
        // without a reason is not enough.
        EXPECT_GT(answer.GetText().size(), prefix.size() + 20) << "case " << i << ": " << answer.GetText();
    }
    lib.initialize("<settings");
    EXPECT_FALSE(lib.isInitialized()) << "settings that do not parse";
    EXPECT_NE(XmlObject(lib.Command("<id/>")).GetText().find("XML Parsing Error"), std::string::npos);
    // The reason of a failed initialize is kept for later answers only until a component is made.
    // After this good start and a discard, the uninitialized error has no text again.
    Start(Settings(good));
    lib.uninitialize(nullptr);
    EXPECT_EQ(XmlObject(lib.Command("<id/>")).GetText(), "") << "a component was made since";
}

}  // namespace
