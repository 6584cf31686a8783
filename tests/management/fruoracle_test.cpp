// The parser against ipmi-fru, an independent decoder of the same format, on the real
// images of tests/data/fru and on generated ones. The differences our output is
// meant to have are written once, in Expected().
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "common/foundation/textutil.h"
#include "common/management/fruparser.h"
#include "frugenerator.h"
#include "fruxmlview.h"
#include "testpaths.h"

namespace {

namespace fs = std::filesystem;
using frugen::Bytes;

// Expected() puts this marker where ipmi-fru printed its BCD error text. CompareWithOracle() swaps
// it for our own value when the property name at the same index matches.
constexpr const char* kUndecoded = "<not decoded by ipmi-fru>";
const fs::path kRealImages = TestDataDir("fru");

// An ordinary user's PATH often lacks the sbin directories, so they are searched last. The result
// is empty when nothing executable is found, and the fixture then skips its tests.
std::string FindTool()
{
    std::string path = getenv("PATH") ? getenv("PATH") : "";
    path += ":/usr/sbin:/sbin";
    std::vector<std::string> dirs;
    SplitString(path, dirs, ":");
    for (const auto& dir : dirs) {
        const fs::path candidate = fs::path(dir) / "ipmi-fru";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// What ipmi-fru printed, block by block: the area blocks by kind, the record blocks by
// the label their first line starts with.
struct OracleView {
    std::map<std::string, std::string> chassis, board, product;
    std::vector<std::string> records;
};

// rfind(label, 0) can match at position 0 alone, so this is a prefix test. Known records reduce to
// the strings OurLabel() returns; the "other: " form equals none of them.
std::string RecordLabel(const std::string& key)
{
    for (const char* label : {"FRU Power Supply", "FRU DC Output", "FRU DC Load", "FRU OEM"}) {
        if (key.rfind(label, 0) == 0)
            return label;
    }
    return "other: " + key;
}

// An empty line ends a block, and the block's first line with a "FRU " label decides where it
// goes. "FRU Board Manufacturer: Jexa" selects the board map and stores "Jexa" under "FRU Board
// Manufacturer". A record block adds its label to the list and its remaining lines are dropped.
OracleView ParseOracle(const std::string& text)
{
    OracleView view;
    std::istringstream in(text);
    std::string line;
    std::map<std::string, std::string>* block = nullptr;
    bool blockStart = true;
    while (std::getline(in, line)) {
        if (line.empty()) {
            blockStart = true;
            continue;
        }
        const auto colon = line.find(": ");
        const std::string key = Trim(line.substr(0, colon));
        // The value stays untrimmed because Expected() cuts it to the limit first and trims
        // afterwards; trimming here would move the cut of a text with leading spaces.
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 2);
        // Skipped lines leave blockStart alone, so a heading or message ahead of the first label
        // does not use up the choice of block.
        if (key.rfind("FRU Inventory From File", 0) == 0 || key.rfind("FRU ", 0) != 0)
            continue;
        if (blockStart) {
            blockStart = false;
            block = nullptr;
            if (key.rfind("FRU Chassis", 0) == 0)
                block = &view.chassis;
            else if (key.rfind("FRU Board", 0) == 0)
                block = &view.board;
            else if (key.rfind("FRU Product", 0) == 0)
                block = &view.product;
            else
                view.records.push_back(RecordLabel(key));
        }
        // block is null inside a record block. emplace() keeps the first value when a label
        // repeats.
        if (block)
            block->emplace(key, value);
    }
    return view;
}

std::string RunOracle(const std::string& tool, const fs::path& file)
{
    const std::string command = "'" + tool + "' --fru-file='" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out;
    std::array<char, 4096> chunk;
    std::size_t n;
    while ((n = fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        out.append(chunk.data(), n);
    // It exits with 1 after reporting a damaged record; what it decoded is still printed.
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. A shell
    // that cannot run the tool exits with 126 or 127 and fails here.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command << "\n" << out;
    EXPECT_EQ(out.rfind("FRU Inventory From File", 0), 0u) << out;
    return out;
}

// Our properties expected from ipmi-fru's view, with the differences we mean to have:
// - texts are cut to 23 characters (chassis) or 64 (board, product), then trimmed;
// - ipmi-fru's custom fields and the product area's FRU file ID are not shown by us;
// - ipmi-fru does not decode BCD plus (it prints an error text): those texts, and the
//   serial number check that reads one, are taken from our side unchecked (the field
//   codec's own tests check them);
// - the walk accepts only the power supply, DC output and DC load records and the maker's
//   own (type 0xD0, shown by ipmi-fru as OEM records): it ends at the first other
//   record, with status 8.
fruview::Properties Expected(const OracleView& view, const Bytes& image, bool walkEndedOnType)
{
    // The result is compared as a sequence, so the entries must be added in the order in which the
    // parser emits them, repeated names included.
    fruview::Properties expected;
    // A label that was not printed gives an empty text. The cut comes before the trim: with limit
    // 23, "CHASSIS-PART-NUMBER-LONGER-THAN-23" becomes "CHASSIS-PART-NUMBER-LON".
    const auto text = [](const std::map<std::string, std::string>& block, const char* key, std::size_t limit) {
        const auto it = block.find(key);
        if (it == block.end())
            return std::string();
        if (it->second.rfind("Error 'FRU invalid BCD encoding'", 0) == 0)
            return std::string(kUndecoded);
        return Trim(it->second.substr(0, limit));
    };
    const auto add = [&](const char* name, const std::string& value) {
        if (!value.empty())
            expected.emplace_back(name, value);
    };
    expected.emplace_back("fruStatus", walkEndedOnType ? "MultiRecord type needs to be added to parsing code"
                                                       : "FRU EEPROM parsed OK...");
    // Header byte 1 is the offset of the internal use area. When there is one, the parser shows
    // the chassis part number an extra time, even if empty, so this bypasses add(), which drops
    // empty texts.
    if (image[1] != 0)
        expected.emplace_back("chassisPartNumber", text(view.chassis, "FRU Chassis Part Number", 23));
    add("chassisPartNumber", text(view.chassis, "FRU Chassis Part Number", 23));
    add("chassisSerialNumber", text(view.chassis, "FRU Chassis Serial Number", 23));
    add("boardManufactureName", text(view.board, "FRU Board Manufacturer", 64));
    add("boardProductName", text(view.board, "FRU Board Product Name", 64));
    const std::string serial = text(view.board, "FRU Board Serial Number", 64);
    const auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    // Without this case the marker's own "<" and spaces would be judged as a serial number and
    // always give "No".
    if (serial == kUndecoded)
        expected.emplace_back("isBoardSerialNumberValid", kUndecoded);
    else if (!serial.empty())
        expected.emplace_back("isBoardSerialNumberValid",
                              std::all_of(serial.begin(), serial.end(), alnum) ? "Yes" : "No");
    add("boardSerialNumber", serial);
    add("boardSparePartNumber", text(view.board, "FRU Board Part Number", 64));
    add("boardFruFileId", text(view.board, "FRU FRU File ID", 64));
    add("productManufactureName", text(view.product, "FRU Product Manufacturer Name", 64));
    add("productProductName", text(view.product, "FRU Product Name", 64));
    add("productSKUNumber", text(view.product, "FRU Product Part/Model Number", 64));
    add("productVersionNumber", text(view.product, "FRU Product Version", 64));
    add("productSerialNumber", text(view.product, "FRU Product Serial Number", 64));
    add("productAssetTag", text(view.product, "FRU Product Asset Tag", 64));
    return expected;
}

// The strings must stay equal to those of RecordLabel(). The default stands for the maker's 0xD0
// records, since the walk accepts no further type.
std::string OurLabel(std::uint8_t type)
{
    switch (type) {
    case 0x00:
        return "FRU Power Supply";
    case 0x01:
        return "FRU DC Output";
    case 0x02:
        return "FRU DC Load";
    default:
        return "FRU OEM";
    }
}

// Properties the oracle cannot see: the product checksum, the OEM assembly part number
// and the maker's port numbers.
fruview::Properties Comparable(const fruview::Properties& ours)
{
    fruview::Properties kept;
    for (const auto& p : ours) {
        if (p.first != "productChecksum" && p.first != "boardOEMAssemblyPartNumber" &&
            p.first.rfind("MezzPortID", 0) != 0)
            kept.push_back(p);
    }
    return kept;
}

void CompareWithOracle(const std::string& tool, const fs::path& file)
{
    SCOPED_TRACE(file.filename().string());
    std::ifstream in(file, std::ios::binary);
    Bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Expected() and the checks at the end index header bytes 1 to 4 directly. A failed ASSERT
    // leaves this helper only, so the caller's loop goes on with the next file.
    ASSERT_GE(image.size(), 8u);
    // The EEPROM reader hands over at most 1024 bytes.
    if (image.size() > JexaFruParser::kMaxImageSize)
        image.resize(JexaFruParser::kMaxImageSize);

    JexaFruParser parser;
    XmlObject result;
    parser.Parse(result, image, 0, true);
    const OracleView view = ParseOracle(RunOracle(tool, file));

    std::vector<std::string> walked;
    for (const auto& r : parser.GetWalkedRecords())
        walked.push_back(OurLabel(r.type));
    const bool endedOnType = parser.GetStatus() == JexaFruParser::kUnknownRecordType;
    // std::equal below reads walked.size() entries from view.records, so the tool's list must be
    // at least that long.
    ASSERT_LE(walked.size(), view.records.size());
    EXPECT_TRUE(std::equal(walked.begin(), walked.end(), view.records.begin())) << "the walk follows the same records";
    if (endedOnType) {
        // The record that stopped our walk is not in walked, so ipmi-fru must list at least one
        // more, and walked.size() is its index.
        ASSERT_GT(view.records.size(), walked.size());
        EXPECT_NE(view.records[walked.size()], "FRU Power Supply");
    } else {
        EXPECT_EQ(walked.size(), view.records.size()) << "every record is walked";
    }
    const fruview::Properties ours = Comparable(fruview::PropertiesOf(result));
    fruview::Properties expected = Expected(view, image, endedOnType);
    // Markers are filled in by position and only where the names agree. If the two lists have
    // drifted apart, the marker stays and shows up in the failure below.
    for (std::size_t i = 0; i < expected.size() && i < ours.size(); ++i) {
        if (expected[i].second == kUndecoded && expected[i].first == ours[i].first)
            expected[i].second = ours[i].second;
    }
    EXPECT_EQ(ours, expected);
    // Header bytes 2, 3 and 4 are the chassis, board and product offsets; zero means the area is
    // absent, and then the tool must have printed no block for it.
    EXPECT_EQ(view.chassis.empty(), image[2] == 0);
    EXPECT_EQ(view.board.empty(), image[3] == 0);
    EXPECT_EQ(view.product.empty(), image[4] == 0);
}

class FruOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        tool_ = FindTool();
        if (tool_.empty())
            GTEST_SKIP() << "ipmi-fru not installed (scripts/install-deps installs freeipmi-tools)";
    }
    std::string tool_;
};

TEST_F(FruOracle, AgreesOnEveryRealImage)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kRealImages))
        if (entry.path().extension() == ".bin")
            files.push_back(entry.path());
    // Directory order is unspecified; sorting makes failures appear in the same order on each run.
    std::sort(files.begin(), files.end());
    // The exact count catches a missing or partly copied data directory, which would otherwise
    // pass unnoticed. Adding an image means raising it.
    ASSERT_EQ(files.size(), 25u) << kRealImages;
    for (const auto& file : files)
        CompareWithOracle(tool_, file);
}

std::vector<Bytes> GeneratedImages()
{
    using namespace frugen;
    std::vector<Bytes> images;
    Image all;
    all.internalUse = {1, 'i', 'n', 't', 'e', 'r', 'n', 'a', 'l'};
    all.chassis = ChassisArea({Ascii("CHASSIS-PART-NUMBER-LONGER-THAN-23"), BcdPlus("0123-45.67")});
    // The areas mix six-bit, ASCII and BCD plus fields. The last board field is a raw custom one:
    // 0xCB announces 11 bytes, the tag 0xD7 and ten characters. Comparable() drops the property it
    // yields.
    all.board = BoardArea({SixBitAscii("JEXA SYSTEMS"), Ascii("Dual Port Mezzanine Adapter"), BcdPlus("20240101"),
                           SixBitAscii("PN-1234-ABCD"), Ascii("fru-file-1"),
                           Bytes{0xCB, 0xD7, 'O', 'E', 'M', '-', 'A', 'S', 'S', 'Y', '-', '1'}});
    all.product = ProductArea({Ascii("Jexa"), Ascii(std::string(63, 'N')), BcdPlus("123456"), SixBitAscii("REV2"),
                               Ascii("SERIAL-9"), Ascii("ASSET 7")});
    MezzaninePorts ports;
    ports.present[0] = ports.present[1] = 1;
    ports.testBytes[0] = 1;
    ports.names = {"Port 1", "Port 2"};
    ports.wwns = {{0x50, 0x06, 0x0b, 0x00, 0x00, 0xc2, 0x62, 0x00}};
    // The flag is true on the last record alone; it marks the end of the list, so a record
    // inserted earlier must pass false.
    all.records = {Record(0x01, Bytes(13, 1), false), Record(0x02, Bytes(13, 2), false),
                   Record(0xD0, MezzanineRecordData(ports), false),
                   Record(0xD0, WwnListRecordData({{1, 2, 3, 4, 5, 6, 7, 8}}, {{9, 9, 9, 9, 9, 9, 9, 9}}), true)};
    images.push_back(all.Build());

    Image oemFirst = all;
    oemFirst.internalUse.clear();
    // The 0xC0 record goes in second place, so the walk must stop after the DC output record with
    // one entry walked, although three accepted records follow.
    oemFirst.records.insert(oemFirst.records.begin() + 1, Record(0xC0, {0x5A, 0x31, 0x00, 1, 2}, false));
    images.push_back(oemFirst.Build());

    Image padded = all;
    // Internal use stays while the chassis goes, which makes this the image where an empty
    // chassisPartNumber is expected.
    padded.chassis.clear();
    Bytes bytes = padded.Build();
    // Trailing 0xFF bytes must not disturb the parse. The size has to stay above that of the built
    // image, because resize() would otherwise cut it.
    bytes.resize(512, 0xFF);
    images.push_back(bytes);
    return images;
}

TEST_F(FruOracle, AgreesOnGeneratedImages)
{
    const fs::path dir = fs::temp_directory_path() / ("fruoracle-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const auto images = GeneratedImages();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const fs::path file = dir / ("generated-" + std::to_string(i) + ".bin");
        // The stream is a temporary that closes at the end of this statement, so the data is on
        // disk before ipmi-fru opens the file.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(images[i].data()), static_cast<std::streamsize>(images[i].size()));
        CompareWithOracle(tool_, file);
    }
    fs::remove_all(dir);
}

}  // namespace
