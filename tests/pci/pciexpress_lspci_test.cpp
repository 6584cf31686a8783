// The capability walk and the link registers agree with lspci's decoding of the same
// real configuration dumps: the PCI Express capability's offset, and the maximum and
// negotiated speed and width of every function lspci shows a link for.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>

#include "pci/pciexpresslink.h"
#include "support/testmachine.h"
#include "testpaths.h"

namespace {

// Member order matters: ParseLspci fills this by position, speed first and width second.
struct LspciLink {
    int speed = -1;  // the speed code; -1 when lspci names none we know
    int width = -1;
};

// A member stays empty until its line has been read, so the test can tell "lspci shows no link"
// from a link whose speed it could not name. The header line alone is enough to create an entry.
struct LspciFunction {
    std::optional<int> express;  // offset of the PCI Express capability
    std::optional<LspciLink> capabilities, status;
};

int SpeedCode(const std::string& text)
{
    // The lookup is by exact spelling, "5GT/s" and not "5.0GT/s". Any other text gives -1, and the
    // test then compares only the width of that link.
    static const std::map<std::string, int> codes = {{"2.5GT/s", 1}, {"5GT/s", 2},  {"8GT/s", 3},
                                                     {"16GT/s", 4},  {"32GT/s", 5}, {"64GT/s", 6}};
    const auto code = codes.find(text);
    return code != codes.end() ? code->second : -1;
}

// The path goes between single quotes in a shell command, so it must not contain one. Errors are
// discarded with stderr: a failed run shows up only as empty text.
std::string RunLspci(const std::string& dump)
{
    const std::string command = "lspci -F '" + dump + "' -vv 2>/dev/null";
    // The deleter does not run on a null pointer, so a failed popen needs no cleanup, and the loop
    // below tests the pipe before reading.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), &::pclose);
    std::string text;
    char buffer[4096];
    for (std::size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        text.append(buffer, n);
    return text;
}

// Functions of domain 0 by address "BB:DD.F".
std::map<std::string, LspciFunction> ParseLspci(const std::string& text)
{
    // Only domain 0 fits, with or without its prefix. A header such as "0001:00:00.0" does not
    // match, and its indented lines are then skipped.
    static const std::regex header(R"(^(?:0000:)?([0-9a-f]{2}:[0-9a-f]{2}\.[0-7]) )");
    static const std::regex express(R"(Capabilities: \[([0-9a-f]+)\] Express)");
    // The colon right after the name keeps LnkCap2 and LnkSta2 out. The part up to the comma
    // swallows remarks, so "Speed 5GT/s (downgraded), Width x8" yields "5GT/s" and "8".
    static const std::regex link(R"((LnkCap|LnkSta):\s.*Speed ([^ ,]+)[^,]*, Width x(\d+))");
    std::map<std::string, LspciFunction> functions;
    // Points into the map; inserting into a std::map does not move its elements.
    LspciFunction* current = nullptr;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!line.empty() && line[0] != '\t' && line[0] != ' ') {
            current = std::regex_search(line, match, header) ? &functions[match[1]] : nullptr;
        } else if (current == nullptr) {
            continue;
        } else if (std::regex_search(line, match, express)) {
            current->express = std::stoi(match[1], nullptr, 16);
        } else if (std::regex_search(line, match, link)) {
            (match[1] == "LnkCap" ? current->capabilities : current->status) =
                LspciLink{SpeedCode(match[2]), std::stoi(match[3])};
        }
    }
    return functions;
}

TEST(PciExpressLspciAgreement, TheLinkRegistersOfTheRealDumpsAgreeWithLspci)
{
    if (std::system("lspci --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "lspci (pciutils) is not installed";
    // The counts are lower bounds, so a dump with 0 accepts any number of links.
    const struct {
        const char* dump;
        std::size_t links;  // functions with both link registers decoded by lspci
    } dumps[] = {{"cap-pcie-2", 1},         {"cap-exp-lnkcap2", 4}, {"tree-asus-p6t6", 15},
                 {"tree-fujitsu-p8010", 4}, {"broken-ecaps", 0},    {"cap-vendor-virtio", 0}};
    std::size_t total = 0;
    for (const auto& d : dumps) {
        const std::string path = TestDataDir("pci") + "/" + d.dump + ".lspci";
        const std::map<std::string, LspciFunction> functions = ParseLspci(RunLspci(path));
        // Without this, empty lspci output would leave the loop below nothing to compare and the
        // dump would pass.
        ASSERT_FALSE(functions.empty()) << path;
        // Lives to the end of this pass, so the reads below are answered from the dump lspci has
        // just decoded.
        const ScopedMachine machine(DescribedMachine("pci-dump " + path + "\n", "."));
        std::size_t links = 0;
        for (const auto& [address, expected] : functions) {
            // For "0a:1f.3" the three parts are 0x0a, 0x1f and 3; the header pattern guarantees
            // these fixed positions.
            const auto bus = static_cast<std::uint8_t>(std::stoi(address.substr(0, 2), nullptr, 16));
            const auto device = static_cast<std::uint8_t>(std::stoi(address.substr(3, 2), nullptr, 16));
            const auto function = static_cast<std::uint8_t>(address[6] - '0');
            const std::string label = std::string(d.dump) + " " + address;
            const std::optional<std::uint8_t> offset = FindPciExpressCapability(bus, device, function);
            // Presence is compared as well as value: where lspci shows no capability, the walk
            // must find none.
            EXPECT_EQ(offset ? std::optional<int>(*offset) : std::nullopt, expected.express) << label;
            const PciExpressLink link = ReadPciExpressLink(bus, device, function);
            if (expected.capabilities) {
                // The width is kept at its place in the register, four bits up: x16 is 0x100, and
                // shifting gives 16.
                EXPECT_EQ(static_cast<int>(link.MaxWidth() >> 4), expected.capabilities->width) << label;
                if (expected.capabilities->speed >= 0) {
                    EXPECT_EQ(static_cast<int>(link.MaxSpeed()), expected.capabilities->speed) << label;
                }
            }
            if (expected.status) {
                EXPECT_EQ(static_cast<int>(link.Width() >> 4), expected.status->width) << label;
                if (expected.status->speed >= 0) {
                    EXPECT_EQ(static_cast<int>(link.Speed()), expected.status->speed) << label;
                }
            }
            links += expected.capabilities && expected.status ? 1 : 0;
        }
        std::printf("%s: %zu functions, %zu links compared\n", d.dump, functions.size(), links);
        EXPECT_GE(links, d.links) << d.dump;
        total += links;
    }
    EXPECT_GT(total, 0u);
}

}  // namespace
