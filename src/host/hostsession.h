#pragma once
#include <iosfwd>
#include <string>
#include <vector>

#include "host/componentlibrary.h"
#include "host/hostoptions.h"
#include "host/replyelement.h"

namespace pcidiag {

class CancelWatcher;

inline constexpr int kExitPassed = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// One run of the program's command against an initialized component.
class HostSession {
public:
    HostSession(const ComponentLibrary& library, const HostOptions& options, bool restored, CancelWatcher* watcher,
                std::ostream& out, std::ostream& err);

    // The exit status.
    int Run();

private:
    struct TestRow {
        std::string device;
        std::string test;
        std::string result;
        std::string time;
        std::string message;
    };

    int Describe(const std::string& command);
    int RunOne();
    int Diagnose();
    int Version();
    int Send();
    int RunAll();

    // The reply, printed raw with --xml; nothing when it is not XML (reported on err).
    std::optional<ReplyElement> Command(const std::string& command, bool showRaw);
    bool Discover();
    TestRow RunTest(const std::string& device, const std::string& test,
                    const std::vector<std::pair<std::string, std::string>>& parameters);
    std::string RunTestCommand(const std::string& device, const std::string& test,
                               const std::vector<std::pair<std::string, std::string>>& parameters) const;
    // An "error" reply shown as one line on err; true when it was one.
    bool ReportError(const ReplyElement& reply);
    // The "error" children of a reply (a discovery that could not read all it needs), one
    // line each on err; true when there was one.
    bool ReportIncomplete(const ReplyElement& reply);
    void PrintDevices(const ReplyElement& reply);
    void PrintResult(const ReplyElement& result, const TestRow& row);
    void PrintTable(const std::vector<TestRow>& rows);

    const ComponentLibrary& library_;
    const HostOptions& options_;
    bool restored_;
    CancelWatcher* watcher_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace pcidiag
