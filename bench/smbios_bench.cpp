// Builds the SMBIOS document of each of the six real tables, side by side with the
// independent decoder's whole run over the same file (`dmidecode --from-dump FILE`, its
// output discarded, a process started per run), and of generated tables of 256, 1,024
// and 4,096 structures (the real structures again and again under new handles), whose
// complexity fit shows how the cost grows.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosentrypoint.h"
#include "common/smbios/smbiosstruct.h"
#include "common/smbios/smbiosversion.h"
#include "common/smbios/smbioswalker.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const char* const kTables[] = {"Asus-UX307LA", "Gigabyte-GA-MA74GMT-S2", "Lenovo-ThinkPad-T480", "Lenovo-ThinkPad-W510",
                               "MSI-MS-7816",  "SuperMicro-X9DBL"};
constexpr const char* kDmidecode = "/usr/sbin/dmidecode";

std::string TablePath(const std::string& name)
{
    return std::string(PCITEST_SOURCE_DIR) + "/tests/data/smbios/" + name + ".bin";
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The document root of a table image in the form a firmware dump has; the record count.
std::size_t BuildDocument(std::span<const uint8_t> image)
{
    XmlObject root;
    root.SetName("structure");
    const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(image);
    if (!ep || ep->tableAddress > image.size())
        return 0;
    PrintSmbiosEntryPoint(*ep, root);
    PrintSmbiosStructTable(*ep, image.subspan(static_cast<std::size_t>(ep->tableAddress)), root);
    return root.ChildrenNamed("structure").size();
}

void PutLe(std::vector<uint8_t>& bytes, std::size_t offset, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The structures of the two-socket server's table, end-of-table structure left out.
std::vector<std::vector<uint8_t>> TemplateStructures()
{
    const std::vector<uint8_t> real = ReadBytes(TablePath("SuperMicro-X9DBL"));
    const std::optional<SmbiosEntryPoint> ep = ParseSmbiosEntryPoint(real);
    std::vector<std::vector<uint8_t>> structures;
    std::string reason;
    if (ep) {
        const auto table = std::span<const uint8_t>(real).subspan(static_cast<std::size_t>(ep->tableAddress));
        for (std::size_t offset = 0; auto found = LocateSmbiosStruct(table, offset, reason);) {
            offset += found->record.Whole().size();
            if (found->record.Type() == 127)
                break;
            structures.emplace_back(found->record.Whole().begin(), found->record.Whole().end());
        }
    }
    return structures;
}

// A 3.0 entry point (no structure count, a 32-bit table length) followed by count
// structures taken in turn from a real table, each under a handle of its own, and the
// end-of-table structure.
std::vector<uint8_t> GeneratedImage(std::size_t count)
{
    const std::vector<std::vector<uint8_t>> structures = TemplateStructures();
    std::vector<uint8_t> image(0x20, 0);
    for (std::size_t i = 0; i < count && !structures.empty(); ++i) {
        std::vector<uint8_t> s = structures[i % structures.size()];
        PutLe(s, 2, i, 2);
        image.insert(image.end(), s.begin(), s.end());
    }
    const uint8_t end[] = {127, 4, 0xFF, 0xFF, 0, 0};
    image.insert(image.end(), std::begin(end), std::end(end));
    std::memcpy(image.data(), "_SM3_", 5);
    image[6] = 0x18;  // entry-point length
    image[7] = 3;     // version 3.0
    image[10] = 1;    // entry-point revision
    PutLe(image, 0x0C, image.size() - 0x20, 4);
    PutLe(image, 0x10, 0x20, 8);
    uint8_t sum = 0;
    for (std::size_t i = 0; i < 0x18; ++i)
        sum = static_cast<uint8_t>(sum + image[i]);
    image[5] = static_cast<uint8_t>(-sum);
    return image;
}

bool RunDmidecode(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string file = path;
    char option[] = "--from-dump";
    char program[] = "dmidecode";
    char* argv[] = {program, option, file.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kDmidecode, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Document(benchmark::State& state, const std::string& name)
{
    const std::vector<uint8_t> image = ReadBytes(TablePath(name));
    if (BuildDocument(image) == 0) {
        state.SkipWithError(("no structures decoded from " + TablePath(name)).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDocument(image));
}

void BM_Dmidecode(benchmark::State& state, const std::string& name)
{
    if (access(kDmidecode, X_OK) != 0) {
        state.SkipWithError("dmidecode not found (apt-get install dmidecode)");
        return;
    }
    for (auto _ : state) {
        if (!RunDmidecode(TablePath(name))) {
            state.SkipWithError(("dmidecode failed on " + TablePath(name)).c_str());
            return;
        }
    }
}

// The records the generated table of count structures must give: those of each
// structure decoded alone (a decoder may write none), and the end-of-table dump.
std::size_t ExpectedRecords(std::size_t count)
{
    SetSmbiosVersion(3, 0);
    std::vector<std::size_t> records;
    for (const std::vector<uint8_t>& s : TemplateStructures()) {
        XmlObject root;
        PrintSmbiosStructBuffer(s, root);
        records.push_back(root.ChildrenNamed("structure").size());
    }
    std::size_t expected = 1;
    for (std::size_t i = 0; i < count && !records.empty(); ++i)
        expected += records[i % records.size()];
    return expected;
}

void BM_GeneratedDocument(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    const std::vector<uint8_t> image = GeneratedImage(count);
    if (BuildDocument(image) != ExpectedRecords(count)) {
        state.SkipWithError("the generated table does not decode to one record per structure");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildDocument(image));
    state.SetComplexityN(static_cast<int64_t>(count));
}

// The generated 4,096-structure table through the independent decoder, from a file.
void BM_GeneratedDmidecode(benchmark::State& state)
{
    if (access(kDmidecode, X_OK) != 0) {
        state.SkipWithError("dmidecode not found (apt-get install dmidecode)");
        return;
    }
    const fs::path path = fs::temp_directory_path() / ("smbios-bench-" + std::to_string(getpid()) + ".bin");
    const std::vector<uint8_t> image = GeneratedImage(static_cast<std::size_t>(state.range(0)));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    for (auto _ : state) {
        if (!RunDmidecode(path)) {
            state.SkipWithError("dmidecode failed on the generated table");
            break;
        }
    }
    fs::remove(path);
}

const bool kRegistered = [] {
    for (const char* name : kTables) {
        benchmark::RegisterBenchmark((std::string("BM_Document/") + name).c_str(), BM_Document, std::string(name))
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_Dmidecode/") + name).c_str(), BM_Dmidecode, std::string(name))
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK(BM_GeneratedDocument)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMicrosecond)->Complexity();
BENCHMARK(BM_GeneratedDmidecode)->Arg(4096)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
