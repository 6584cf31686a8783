// Ratios measured in one run. The flat, deep and wide documents of documents.h handed
// to the component's ExecuteXMLCommand, against pugixml and libxml2 reading the same
// text into a tree and freeing it; then `pcidiag --machine M id` on generated machines
// of 512, 8,192 and 65,536 functions against `lspci -F DUMP -nn` on the same dump, each
// a child process whose time and peak resident memory (getrusage) are taken. Every
// figure is the best of a few runs; the component's and pugixml's runs take turns.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/foundation/textutil.h"
#include "common/testframework/exports.h"
#include "documents.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The best time of each piece of work over runs rounds, the pieces taking turns in each
// round: on a shared machine a burst of load then slows all of them alike instead of
// whichever happened to run during it.
std::vector<double> BestSecondsInTurn(int runs, const std::vector<std::function<void()>>& works)
{
    std::vector<double> best(works.size(), 1e300);
    for (int i = 0; i < runs; ++i) {
        for (std::size_t w = 0; w < works.size(); ++w) {
            const auto start = Clock::now();
            works[w]();
            best[w] = std::min(best[w], Seconds(Clock::now() - start));
        }
    }
    return best;
}

void InitializeComponent()
{
    Initialize("<settings/>");
    SetCallback([](const char*) { return new char[1]{}; });
    FreeLastSetCallbackResult();
    if (!IsInitialized())
        throw std::runtime_error("the component did not initialize");
}

// The text goes in as a command; the component parses it, answers that it knows no such
// command and frees the tree.
void ThroughExports(const std::string& text)
{
    if (ExecuteXMLCommand(text.c_str()) == nullptr)
        throw std::runtime_error("no reply");
    FreeLastExecuteXMLCommandResult();
}

void ThroughLibxml2(const std::string& text)
{
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_HUGE);
    if (doc == nullptr)
        throw std::runtime_error("libxml2 rejected the document");
    xmlFreeDoc(doc);
}

void ThroughPugixml(const std::string& text)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(text.data(), text.size()))
        throw std::runtime_error("pugixml rejected the document");
}

void CompareParsers()
{
    InitializeComponent();
    std::printf("%-6s %9s %10s %10s %10s %12s %12s\n", "doc", "MB", "exports ms", "pugixml ms", "libxml2 ms",
                "x pugixml", "x libxml2");
    for (int kind : {benchdocs::kFlat, benchdocs::kDeep, benchdocs::kWide}) {
        const std::string& text = benchdocs::Document(kind);
        constexpr int kRuns = 11;
        const std::vector<double> best =
            BestSecondsInTurn(kRuns, {[&] { ThroughExports(text); }, [&] { ThroughPugixml(text); }});
        // Apart: the allocator's sorting of the many small blocks libxml2 frees would
        // fall on whichever parser ran next.
        const double libxml = BestSecondsInTurn(kRuns, {[&] { ThroughLibxml2(text); }})[0];
        const double ours = best[0], pugi = best[1];
        std::printf("%-6s %9.1f %10.2f %10.2f %10.2f %12.2f %12.2f\n", benchdocs::KindName(kind),
                    static_cast<double>(text.size()) / 1e6, ours * 1e3, pugi * 1e3, libxml * 1e3, ours / pugi,
                    ours / libxml);
    }
    Uninitialize("<settings/>");
}

struct ChildCost {
    double seconds = 0;
    long peakKilobytes = 0;
};

// Starts argv in dir with its standard output on `out` and its errors discarded; 0
// when it cannot start.
pid_t Start(const std::vector<std::string>& arguments, const std::string& dir, int out)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : 0;
}

// The helper's side (`model_bench --child-cost DIR PROGRAM ARGS...`): runs the program
// and prints its seconds and peak kilobytes. A spawned child's peak starts from the
// memory of the process that spawned it, so the measuring process is this fresh,
// small one, never the benchmark holding its documents.
int MeasureChild(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 3, argv + argc);
    const auto start = Clock::now();
    const pid_t pid = Start(arguments, argv[2], -1);
    if (pid == 0)
        return 1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = Seconds(Clock::now() - start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    std::printf("%.6f %ld\n", seconds, usage.ru_maxrss);
    return 0;
}

ChildCost RunChild(const std::vector<std::string>& arguments, const fs::path& dir)
{
    std::vector<std::string> helper{fs::read_symlink("/proc/self/exe").string(), "--child-cost", dir.string()};
    helper.insert(helper.end(), arguments.begin(), arguments.end());
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        throw std::runtime_error("no pipe");
    const pid_t pid = Start(helper, dir.string(), pipeEnds[1]);
    close(pipeEnds[1]);
    std::string reply;
    char buffer[128];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    if (pid != 0)
        waitpid(pid, &status, 0);
    ChildCost cost;
    if (pid == 0 || status != 0 || std::sscanf(reply.c_str(), "%lf %ld", &cost.seconds, &cost.peakKilobytes) != 2)
        throw std::runtime_error(arguments[0] + " failed");
    return cost;
}

ChildCost BestChild(int runs, const std::vector<std::string>& arguments, const fs::path& dir)
{
    ChildCost best{1e300, 0};
    for (int i = 0; i < runs; ++i) {
        const ChildCost cost = RunChild(arguments, dir);
        best.seconds = std::min(best.seconds, cost.seconds);
        best.peakKilobytes = std::max(best.peakKilobytes, cost.peakKilobytes);
    }
    return best;
}

// Functions 0 to 7 of every device of buses from 0 up: a multi-function network
// controller, 64 bytes each, in the form lspci -x writes.
void WriteDump(const fs::path& file, int functions)
{
    std::ofstream out(file);
    for (int f = 0; f < functions; ++f) {
        const int bus = f / 256;
        const int device = (f / 8) % 32;
        const int function = f % 8;
        out << FormatString("%02x:%02x.%d Ethernet controller: Intel Corporation Device\n", bus, device, function)
            << FormatString("00: 86 80 %02x %02x 07 00 10 00 01 00 00 02 10 00 80 00\n", device, bus)
            << "10: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n"
            << FormatString("20: 00 00 00 00 00 00 00 00 00 00 00 00 86 80 %02x 00\n", function)
            << "30: 00 00 00 00 00 00 00 00 00 00 00 00 0b 01 00 00\n\n";
    }
}

void CompareId(const fs::path& pcidiag)
{
    const fs::path dir = fs::temp_directory_path() / ("model-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // pcidiag reads only the machine it is given.
    for (const char* variable : {"JEXADIAGS_CD", "CORVANE", "JEXADIAGS_MACHINE"})
        unsetenv(variable);
    std::printf("\n%-9s %9s %9s %8s %10s %10s %8s %13s\n", "functions", "id s", "lspci s", "x time", "id MB",
                "lspci MB", "x peak", "id us/func");
    for (int functions : {512, 8192, 65536}) {
        const fs::path dump = dir / (std::to_string(functions) + ".lspci");
        const fs::path machine = dir / (std::to_string(functions) + ".machine");
        WriteDump(dump, functions);
        std::ofstream(machine) << "pci-dump " << dump.string() << "\n";
        const int runs = functions > 10000 ? 3 : 5;
        const ChildCost id = BestChild(runs, {pcidiag.string(), "--machine", machine.string(), "id"}, dir);
        const ChildCost lspci = BestChild(runs, {"/usr/bin/lspci", "-F", dump.string(), "-nn"}, dir);
        std::printf("%-9d %9.3f %9.3f %8.2f %10.1f %10.1f %8.2f %13.2f\n", functions, id.seconds, lspci.seconds,
                    id.seconds / lspci.seconds, id.peakKilobytes / 1024.0, lspci.peakKilobytes / 1024.0,
                    static_cast<double>(id.peakKilobytes) / static_cast<double>(lspci.peakKilobytes),
                    id.seconds * 1e6 / functions);
    }
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 3 && std::string(argv[1]) == "--child-cost")
        return MeasureChild(argc, argv);
    try {
        CompareParsers();
        const fs::path pcidiag = fs::read_symlink("/proc/self/exe").parent_path() / "pcidiag";
        if (!fs::exists("/usr/bin/lspci"))
            std::printf("\nid against lspci skipped: /usr/bin/lspci not found (pciutils)\n");
        else
            CompareId(pcidiag);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "model_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
