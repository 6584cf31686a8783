// Parses each real FRU image of tests/data/fru into XML text, as the EEPROM reader
// does (it hands over at most the first 1024 bytes), side by side with the independent decoder's whole
// run over the same file (`ipmi-fru --fru-file=FILE`, output discarded, a process per
// run); then a 1024-byte image filled with the walk's 32 records of maker's WWN lists
// (each record shows the WWNs of every one before it: the largest output there is) and
// a 64 KB image of maximal (255-byte) records, handed over whole, which the parser
// refuses by its size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"
#include "common/management/fruparser.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kIpmiFru = "/usr/sbin/ipmi-fru";

fs::path ImageDir()
{
    return fs::path(PCITEST_SOURCE_DIR) / "tests" / "data" / "fru";
}

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::size_t ParseToText(std::span<const uint8_t> image)
{
    JexaFruParser parser;
    parser.SetName("bench");
    XmlObject result;
    parser.Parse(result, image, 0, true);
    return result.ToString().size();
}

uint8_t Checksum(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to)
{
    return static_cast<uint8_t>(
        -std::accumulate(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), 0u));
}

// Maker's record data: a WWN list of two groups when short, port data with every port
// present when there is room for the port table.
std::vector<uint8_t> MakerData(std::size_t length)
{
    std::vector<uint8_t> data(length, 0x41);
    data[0] = 0x0B;
    if (length < 48) {
        const uint8_t list[] = {0x32, 0, 0, 0, 0, 1, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 6};
        std::copy(std::begin(list), std::end(list), data.begin() + 3);
    } else {
        data[3] = 0x30;
        std::fill(data.begin() + 11, data.begin() + 19, 1);
        data[47] = 1;
    }
    return data;
}

// A header pointing at a multi-record area from offset 8, then records of dataLength
// bytes of maker's data up to size.
std::vector<uint8_t> RecordImage(std::size_t size, std::size_t dataLength)
{
    std::vector<uint8_t> image{1, 0, 0, 0, 0, 1, 0, 0};
    image[7] = Checksum(image, 0, 7);
    while (image.size() + 5 + dataLength <= size) {
        const std::size_t at = image.size();
        const std::vector<uint8_t> data = MakerData(dataLength);
        image.insert(image.end(), {0xD0, 0x02, static_cast<uint8_t>(dataLength), 0, 0});
        image[at + 3] = Checksum(data, 0, data.size());
        image[at + 4] = Checksum(image, at, at + 4);
        image.insert(image.end(), data.begin(), data.end());
    }
    image.resize(size, 0xFF);
    return image;
}

bool RunIpmiFru(const std::string& path)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string option = "--fru-file=" + path;
    char program[] = "ipmi-fru";
    char* argv[] = {program, option.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, kIpmiFru, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
}

void BM_Parse(benchmark::State& state, const std::vector<uint8_t>& image)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseToText(image));
}

void BM_IpmiFru(benchmark::State& state, const std::string& path)
{
    if (access(kIpmiFru, X_OK) != 0) {
        state.SkipWithError("ipmi-fru not found (apt-get install freeipmi-tools)");
        return;
    }
    for (auto _ : state) {
        if (!RunIpmiFru(path)) {
            state.SkipWithError(("ipmi-fru failed on " + path).c_str());
            return;
        }
    }
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Registered at start so every image is its own row.
const bool kRegistered = [] {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(ImageDir()))
        if (entry.path().extension() == ".bin")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const fs::path tmp = fs::temp_directory_path();
    const fs::path maximal = tmp / "fru-bench-32-records.bin", huge = tmp / "fru-bench-64k.bin";
    WriteFile(maximal, RecordImage(1024, 26));
    WriteFile(huge, RecordImage(64 * 1024, 255));
    files.push_back(maximal);
    for (const auto& file : files) {
        const std::string name = file.stem().string();
        std::vector<uint8_t> bytes = ReadBytes(file);
        bytes.resize(std::min(bytes.size(), JexaFruParser::kMaxImageSize));
        benchmark::RegisterBenchmark(("Parse/" + name).c_str(), BM_Parse, bytes);
        benchmark::RegisterBenchmark(("IpmiFru/" + name).c_str(), BM_IpmiFru, file.string());
    }
    benchmark::RegisterBenchmark("Parse/fru-bench-64k-whole", BM_Parse, ReadBytes(huge));
    benchmark::RegisterBenchmark("IpmiFru/fru-bench-64k", BM_IpmiFru, huge.string());
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
