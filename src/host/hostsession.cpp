/*
 * Carries out the chosen command by sending XML to the component and turning its replies into text
 * and an exit status. Most commands pass through Command, which executes, optionally shows the raw
 * reply and parses it; Send goes to the library directly because it accepts an empty reply.
 * Commands for one device run discovery first unless the component was restored. RunAll uses the
 * discovery reply itself as its list of work and gathers a row per test for the closing table.
 * With raw XML on, the formatted output is left out, while errors still go to the error stream.
 */
#include "host/hostsession.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "host/cancelwatcher.h"
#include "host/wholefile.h"

namespace pcidiag {
namespace {

// The leading space lets calls be chained straight after an element name or another attribute.
std::string Attribute(const std::string& name, const std::string& value)
{
    return " " + name + "=\"" + EscapeXml(value) + "\"";
}

std::string ReadAll(std::istream& in)
{
    std::ostringstream text;
    // Inserting an empty buffer sets the fail bit on the string stream, but str() still gives the
    // empty string wanted here.
    text << in.rdbuf();
    return text.str();
}

}  // namespace

HostSession::HostSession(const ComponentLibrary& library, const HostOptions& options, bool restored,
                         CancelWatcher* watcher, std::ostream& out, std::ostream& err)
    : library_(library), options_(options), restored_(restored), watcher_(watcher), out_(out), err_(err)
{}

int HostSession::Run()
{
    switch (options_.command) {
    case HostCommand::Catalog:
        return Describe("<catalog/>");
    case HostCommand::Id:
        return Describe("<id/>");
    case HostCommand::Run:
        return RunOne();
    case HostCommand::Diagnose:
        return Diagnose();
    case HostCommand::Version:
        return Version();
    case HostCommand::Send:
        return Send();
    case HostCommand::RunAll:
        return RunAll();
    // RunProgram answers help before a session exists; the case keeps the switch complete over the
    // enumeration.
    case HostCommand::Help:
        break;
    }
    return kExitPassed;
}

// An empty result means the reply did not parse and that this has been reported already, so
// callers just return a failure. Pass showRaw as false for a preparatory command whose reply the
// user did not ask for.
std::optional<ReplyElement> HostSession::Command(const std::string& command, bool showRaw)
{
    const std::string reply = library_.Execute(command);
    // Adds a line break when the reply does not end in one, so that what follows starts on a new
    // line.
    if (showRaw && options_.rawXml)
        out_ << reply << (reply.empty() || reply.back() != '\n' ? "\n" : "");
    std::string reason;
    std::optional<ReplyElement> parsed = ParseReply(reply, &reason);
    if (!parsed)
        err_ << "pcidiag: the component's reply does not parse (" << reason << "): " << Trimmed(reply).substr(0, 200)
             << "\n";
    return parsed;
}

// Tests and reports in one step: true means the reply was an error and its message is out, so the
// caller should stop.
bool HostSession::ReportError(const ReplyElement& reply)
{
    if (!EqualsNoCase(reply.name, "error"))
        return false;
    err_ << "pcidiag: " << ErrorMessage(reply) << "\n";
    return true;
}

int HostSession::Describe(const std::string& command)
{
    const std::optional<ReplyElement> reply = Command(command, true);
    if (!reply || ReportError(*reply))
        return kExitFailed;
    if (!options_.rawXml)
        PrintDevices(*reply);
    // Comes after the listing, so an incomplete discovery still shows the devices it found before
    // the status turns to failed.
    return ReportIncomplete(*reply) ? kExitFailed : kExitPassed;
}

// Looks at error elements directly under the reply. Those inside a device are printed with that
// device by PrintDevices and do not affect this result.
bool HostSession::ReportIncomplete(const ReplyElement& reply)
{
    const std::vector<const ReplyElement*> errors = reply.Children("error");
    for (const ReplyElement* error : errors)
        err_ << "pcidiag: " << ErrorMessage(*error) << "\n";
    return !errors.empty();
}

void HostSession::PrintDevices(const ReplyElement& reply)
{
    for (const ReplyElement* device : reply.Children("device")) {
        out_ << device->Attribute("name") << "  " << device->Attribute("class") << "  " << device->Attribute("caption")
             << "\n";
        if (const ReplyElement* error = device->Child("error"))
            out_ << "    error: " << ErrorMessage(*error) << "\n";
        for (const ReplyElement* test : device->Children("test")) {
            out_ << "    " << test->Attribute("name") << "  " << test->Attribute("caption");
            if (test->Attribute("interactive") == "1")
                out_ << "  (operator)";
            out_ << "\n";
        }
    }
}

// A restored component already has its devices, so no command is sent. Otherwise the id reply is
// checked for errors and not printed, even with --xml.
bool HostSession::Discover()
{
    if (restored_)
        return true;
    const std::optional<ReplyElement> reply = Command("<id/>", false);
    return reply && !ReportError(*reply);
}

// Device A, test B and the parameter n=3 give a runTest element with device="A" test="B" loop="0"
// n="3". Retries are left out unless given, so that the component's own default applies. Parameter
// values are escaped here; their names were checked when the options were parsed.
std::string HostSession::RunTestCommand(const std::string& device, const std::string& test,
                                        const std::vector<std::pair<std::string, std::string>>& parameters) const
{
    std::string command =
        "<runTest" + Attribute("device", device) + Attribute("test", test) + Attribute("loop", options_.loop);
    if (options_.retries)
        command += Attribute("retries", *options_.retries);
    if (!options_.componentName.empty())
        command += Attribute("component", options_.componentName);
    for (const auto& [name, value] : parameters)
        command += Attribute(name, value);
    return command + "/>";
}

HostSession::TestRow HostSession::RunTest(const std::string& device, const std::string& test,
                                          const std::vector<std::pair<std::string, std::string>>& parameters)
{
    // Starts as failed, so the early returns below count as failures without setting the result. A
    // reply that does not parse leaves the message empty, since Command has reported it.
    TestRow row{device, test, "failed", "", ""};
    // Set before the command, which keeps this thread busy until the test ends; the watcher needs
    // the text ready to cancel from outside. It is cleared afterwards so that a finished test is
    // no longer named as running.
    if (watcher_ != nullptr)
        watcher_->SetRunning("<cancelTest" + Attribute("device", device) + Attribute("test", test) + "/>");
    const std::optional<ReplyElement> reply = Command(RunTestCommand(device, test, parameters), true);
    if (watcher_ != nullptr)
        watcher_->SetRunning("");
    if (!reply)
        return row;
    if (EqualsNoCase(reply->name, "error")) {
        row.message = ErrorMessage(*reply);
        return row;
    }
    // A reply without a state counts as failed, not as passed.
    row.result = reply->Attribute("currentState", "failed");
    row.time = reply->Attribute("testTime");
    if (const ReplyElement* error = reply->Child("error"))
        row.message = ErrorMessage(*error);
    // RunAll shows its rows in one table at the end, so the single result is printed just for the
    // run command.
    if (!options_.rawXml && options_.command == HostCommand::Run)
        PrintResult(*reply, row);
    return row;
}

void HostSession::PrintResult(const ReplyElement& result, const TestRow& row)
{
    out_ << row.device << " " << row.test << ": " << row.result;
    if (!row.time.empty())
        out_ << " (" << row.time << ")";
    out_ << "\n";
    if (const ReplyElement* output = result.Child("output"); output != nullptr) {
        if (const std::string text = Trimmed(output->text); !text.empty())
            out_ << text << "\n";
    }
    if (!row.message.empty())
        out_ << "error: " << row.message << "\n";
}

int HostSession::RunOne()
{
    if (!Discover())
        return kExitFailed;
    const TestRow row = RunTest(options_.device, options_.test, options_.parameters);
    // Anything but "passed" is a failure to the caller, including a canceled test.
    return row.result == "passed" ? kExitPassed : kExitFailed;
}

int HostSession::Diagnose()
{
    if (!Discover())
        return kExitFailed;
    const std::optional<ReplyElement> reply =
        Command("<runDiagnosis" + Attribute("device", options_.device) + "/>", true);
    if (!reply || ReportError(*reply))
        return kExitFailed;
    const std::string state = reply->Attribute("currentState", "failed");
    if (!options_.rawXml) {
        out_ << options_.device << ": " << state;
        if (const std::string time = reply->Attribute("testTime"); !time.empty())
            out_ << " (" << time << ")";
        out_ << "\n";
        // Children are listed in reply order. An error shows its message, and other elements show
        // their caption.
        for (const ReplyElement& child : reply->children)
            out_ << "  " << child.name << ": "
                 << (EqualsNoCase(child.name, "error") ? ErrorMessage(child) : child.Attribute("caption")) << "\n";
    }
    return state == "passed" ? kExitPassed : kExitFailed;
}

int HostSession::Version()
{
    const std::optional<ReplyElement> reply = Command("<getDiagVersion/>", true);
    if (!reply || ReportError(*reply))
        return kExitFailed;
    if (!options_.rawXml)
        out_ << Trimmed(reply->text) << "\n";
    return kExitPassed;
}

// The reply is printed as it came whether or not --xml is set, and before it is parsed, so the
// user sees it even when it is malformed.
int HostSession::Send()
{
    std::string command;
    if (options_.sendFile == "-") {
        command = ReadAll(std::cin);
    } else {
        std::string reason;
        std::optional<std::string> bytes = ReadWholeFile(options_.sendFile, reason);
        // An unreadable file is a usage error, unlike a failed command, and nothing has been sent
        // to the component by then.
        if (!bytes) {
            err_ << "pcidiag: cannot read " << options_.sendFile << ": " << reason << "\n";
            return kExitUsage;
        }
        command = std::move(*bytes);
    }
    const std::string reply = library_.Execute(command);
    out_ << reply << (reply.empty() || reply.back() != '\n' ? "\n" : "");
    if (Trimmed(reply).empty())
        return kExitPassed;  // the answer of a command with nothing to report
    std::string reason;
    const std::optional<ReplyElement> parsed = ParseReply(reply, &reason);
    if (!parsed) {
        err_ << "pcidiag: the component's reply does not parse: " << reason << "\n";
        return kExitFailed;
    }
    // Only a passed state counts as success: a blocked or canceled test did not pass, and
    // a result that carries an error is the component answering with an error.
    const bool failed = EqualsNoCase(parsed->name, "error") || parsed->Child("error") != nullptr ||
                        (parsed->HasAttribute("currentState") && parsed->Attribute("currentState") != "passed");
    return failed ? kExitFailed : kExitPassed;
}

// Discovers even when the component was restored, because the reply supplies the devices and tests
// to run. Interactive tests are skipped, as they need an operator.
int HostSession::RunAll()
{
    const std::optional<ReplyElement> discovery = Command("<id/>", true);
    if (!discovery || ReportError(*discovery))
        return kExitFailed;
    std::vector<TestRow> rows;
    for (const ReplyElement* device : discovery->Children("device")) {
        for (const ReplyElement* test : device->Children("test")) {
            if (test->Attribute("interactive") == "1")
                continue;
            rows.push_back(RunTest(device->Attribute("name"), test->Attribute("name"), {}));
            // Asked after the row is stored, so the canceled test still appears in the table. This
            // break leaves the inner loop only; the same question below ends the walk over the
            // devices.
            if (watcher_ != nullptr && watcher_->CancelRequested())
                break;
        }
        if (watcher_ != nullptr && watcher_->CancelRequested())
            break;
    }
    if (!options_.rawXml)
        PrintTable(rows);
    // Reported after the table, where the messages are not buried by test output, and it fails the
    // run even if every test passed.
    const bool incomplete = ReportIncomplete(*discovery);
    // all_of is true for no rows, so a complete discovery that offers nothing to run ends as
    // passed.
    const bool allPassed =
        std::all_of(rows.begin(), rows.end(), [](const TestRow& row) { return row.result == "passed"; });
    return allPassed && !incomplete ? kExitPassed : kExitFailed;
}

void HostSession::PrintTable(const std::vector<TestRow>& rows)
{
    const TestRow heading{"DEVICE", "TEST", "RESULT", "TIME", "MESSAGE"};
    std::size_t widths[4] = {0, 0, 0, 0};
    // The heading is measured along with the rows, so a column is never narrower than its title.
    // The message comes last and needs no width.
    const auto measure = [&](const TestRow& row) {
        const std::string* cells[4] = {&row.device, &row.test, &row.result, &row.time};
        for (std::size_t i = 0; i < 4; ++i)
            widths[i] = std::max(widths[i], cells[i]->size());
    };
    measure(heading);
    std::for_each(rows.begin(), rows.end(), measure);
    const auto print = [&](const TestRow& row) {
        const std::string* cells[4] = {&row.device, &row.test, &row.result, &row.time};
        // The width must be set again for each cell because setw lasts for one insertion. The
        // added 2 is the gap between columns: if the longest device name has 4 characters, the
        // heading DEVICE with 6 decides and the column is 8 wide.
        for (std::size_t i = 0; i < 4; ++i)
            out_ << std::left << std::setw(static_cast<int>(widths[i] + 2)) << *cells[i];
        out_ << row.message << "\n";
    };
    print(heading);
    std::for_each(rows.begin(), rows.end(), print);
    if (rows.empty())
        out_ << "(no tests to run)\n";
}

}  // namespace pcidiag
