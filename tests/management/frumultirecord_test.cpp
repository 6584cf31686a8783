// The multi-record walk and the maker's port and WWN records.
#include <gtest/gtest.h>

#include "common/foundation/debuglog.h"
#include "common/management/fruparser.h"
#include "frugenerator.h"
#include "fruxmlview.h"

namespace {

using frugen::Bytes;
using fruview::Properties;

struct Walk {
    int status;
    Properties properties;
    std::vector<JexaFruParser::WalkedRecord> walked;
};

// Uses a new parser for each image, so neither records nor port numbers carry over, and copies the
// results out before the parser goes away.
Walk ParseImage(const Bytes& image)
{
    JexaFruParser parser;
    XmlObject result;
    parser.Parse(result, image, 0, true);
    return {parser.GetStatus(), fruview::PropertiesOf(result), parser.GetWalkedRecords()};
}

// Keeps order and repeated names, which the WWN list test relies on.
Properties PortsOf(const Properties& all)
{
    Properties ports;
    for (const auto& p : all)
        if (p.first.rfind("MezzPortID", 0) == 0)
            ports.push_back(p);
    return ports;
}

// With the five header bytes this makes a record of 18 bytes, the step seen in the expected
// offsets.
Bytes DcLoad(std::uint8_t fill = 0x11)
{
    return Bytes(13, fill);
}

std::vector<std::size_t> OffsetsOf(const Walk& walk)
{
    std::vector<std::size_t> offsets;
    for (const auto& r : walk.walked)
        offsets.push_back(r.offset);
    return offsets;
}

// The board area is valid, so a status other than 0 comes from the records. It takes 24 bytes
// after the 8-byte header, which puts the first record at offset 32.
frugen::Image WithRecords(std::vector<Bytes> records)
{
    frugen::Image image;
    image.board = frugen::BoardArea(
        {frugen::Ascii("M"), frugen::Ascii("P"), frugen::Ascii("S"), frugen::Ascii("N"), frugen::Ascii("F")});
    image.records = std::move(records);
    return image;
}

// The end-of-list record closes the walk: the EEPROM's blank bytes after it are no record.
TEST(FruMultiRecord, WalkStopsAtTheEndOfListRecord)
{
    Bytes image =
        WithRecords({frugen::Record(0x02, DcLoad(), false), frugen::Record(0x01, DcLoad(0x22), true)}).Build();
    // Header byte 5 holds the records' offset in units of 8: here 4, so the two records are
    // expected at 32 and 50.
    const std::size_t first = image[5] * 8u;
    image.resize(256, 0xFF);
    const Walk walk = ParseImage(image);
    EXPECT_EQ(walk.status, 0);
    EXPECT_EQ(OffsetsOf(walk), (std::vector<std::size_t>{first, first + 18}));
}

// Each record is found after the one before it, whatever else the image holds: a board
// area that fails its check and a gap before the records change nothing.
TEST(FruMultiRecord, WalkFollowsEachRecordsOwnLength)
{
    frugen::Image image = WithRecords({});
    // Breaks the area's checksum while its length stays right.
    image.board.back() ^= 1;
    Bytes bytes = image.Build();
    const std::size_t start = 64;
    // The image so far ends at 32; the records go to 64, and the bytes between are filled with
    // 0xEE.
    bytes[5] = start / 8;
    bytes[7] = 0;
    // Byte 5 has changed, so the header needs a new sum or it would fail its own check. Byte 6 is
    // zero and can be left out.
    bytes[7] = static_cast<std::uint8_t>(-(bytes[0] + bytes[1] + bytes[2] + bytes[3] + bytes[4] + bytes[5]));
    bytes.resize(start, 0xEE);
    for (const Bytes& r : {frugen::Record(0x00, DcLoad(), false), frugen::Record(0x02, Bytes(40, 3), false),
                           frugen::Record(0x01, DcLoad(), true)})
        bytes.insert(bytes.end(), r.begin(), r.end());
    const Walk walk = ParseImage(bytes);
    EXPECT_EQ(walk.status, 12) << "the board area's own failure";
    // The second record has 5 + 40 bytes, so the third starts at 18 + 45 = 63 after the first.
    EXPECT_EQ(OffsetsOf(walk), (std::vector<std::size_t>{start, start + 18, start + 63}));
}

// In each row one good record comes first and what follows ends the walk, so one record is
// counted. An unaccepted type gives status 8, a failed checksum or missing bytes give 12, and a
// length of zero or above 250 ends the walk without an error. The row with dc alone lacks the
// end-of-list bit, so the walk looks for a header where the image has ended.
TEST(FruMultiRecord, WalkEndings)
{
    const Bytes dc = frugen::Record(0x02, DcLoad(), false);
    Bytes badHeaderSum = frugen::Record(0x02, DcLoad(), true);
    badHeaderSum[4] ^= 1;
    Bytes zeroLength = frugen::Record(0x02, {}, true);
    Bytes truncated = frugen::Record(0x02, Bytes(30, 1), true);
    // The header announces 30 data bytes, but 15 are left. Build adds nothing after the records,
    // so the cut is also the end of the image.
    truncated.resize(20);
    const struct {
        const char* what;
        std::vector<Bytes> records;
        int status;
        std::size_t walked;
    } cases[] = {
        {"unaccepted type", {dc, frugen::Record(0xC0, DcLoad(), true)}, 8, 1},
        {"zero length", {dc, zeroLength}, 0, 1},
        {"header checksum", {dc, badHeaderSum}, 12, 1},
        {"data past the image", {dc, truncated}, 12, 1},
        {"header past the image", {dc}, 12, 1},
        {"data length above 250", {dc, frugen::Record(0x02, Bytes(251, 0), true)}, 0, 1},
    };
    for (const auto& c : cases) {
        const Walk walk = ParseImage(WithRecords(c.records).Build());
        EXPECT_EQ(walk.status, c.status) << c.what;
        EXPECT_EQ(walk.walked.size(), c.walked) << c.what;
    }
}

TEST(FruMultiRecord, AtMost32RecordsAreRead)
{
    std::vector<Bytes> records(32, frugen::Record(0x02, DcLoad(), false));
    // Reading this record would give status 8, and none of the 32 before it carries the
    // end-of-list bit, so only the limit can stop the walk in time.
    records.push_back(frugen::Record(0xC0, DcLoad(), true));
    const Walk walk = ParseImage(WithRecords(records).Build());
    EXPECT_EQ(walk.status, 0) << "the 33rd record is never read";
    EXPECT_EQ(walk.walked.size(), 32u);
}

// Port 1 is present without a test byte or a WWN of its own, so it has to take port 0's. The one
// name matters: with an empty string list the ports get no WWN.
frugen::MezzaninePorts TwoPorts()
{
    frugen::MezzaninePorts ports;
    ports.present[0] = ports.present[1] = 1;
    ports.testBytes[0] = 1;
    ports.names = {"port"};
    ports.wwns = {{0x50, 0x06, 0x0b, 0x00, 0x00, 0xc2, 0x62, 0x00}};
    return ports;
}

Properties PortsOfRecords(const std::vector<Bytes>& data)
{
    std::vector<Bytes> records;
    // Only the final record gets the end-of-list bit; set earlier, it would hide the records after
    // it.
    for (std::size_t i = 0; i < data.size(); ++i)
        records.push_back(frugen::Record(0xD0, data[i], i + 1 == data.size()));
    const Walk walk = ParseImage(WithRecords(records).Build());
    // Holds for the damaged records too: wrong contents in a maker's record change the ports, not
    // the status.
    EXPECT_EQ(walk.status, 0);
    return PortsOf(walk.properties);
}

TEST(FruMultiRecord, MezzaninePorts)
{
    const std::string wwn = "50:06:0b:00:00:c2:62:00";
    frugen::MezzaninePorts shared;
    shared.present[0] = shared.present[1] = shared.present[2] = 1;
    // With this byte set, each of the three ports has its own WWN although all testBytes are zero.
    // Two names for three ports are enough.
    shared.sharedTestByte = 1;
    shared.names = {"a", "b"};
    shared.wwns = {{1, 1}, {2, 2}, {3, 3}};
    frugen::MezzaninePorts pairs;
    // Ports 2 and 3 are expected as MezzPortID0 and MezzPortID1: the numbers count the ports
    // present, not their places.
    pairs.present[2] = pairs.present[3] = 1;
    pairs.testBytes[2] = 1;
    pairs.names = {"x"};
    pairs.wwns = {{0xAB, 0xCD}};
    frugen::MezzaninePorts wide = TwoPorts();
    // Ten bytes would print as 29 characters; the limit of 23 leaves eight pairs and seven colons.
    wide.wwns = {Bytes(10, 0xEE)};
    frugen::MezzaninePorts none = TwoPorts();
    none.names.clear();
    Bytes stopKind = frugen::MezzanineRecordData(TwoPorts());
    // Byte 48 is the first string entry's kind byte, 0x10 before; the high nibble is the kind.
    stopKind[48] = 0x90;
    Bytes tooMany = frugen::MezzanineRecordData(TwoPorts());
    // Byte 47 is the count of string entries, here one above the limit.
    tooMany[47] = 81;
    Bytes wwnCut = frugen::MezzanineRecordData(TwoPorts());
    // The length byte still says 8 while 7 bytes follow. Record makes its checksums from the cut
    // data, so only this inner length is wrong.
    wwnCut.resize(wwnCut.size() - 1);
    // Has 24 bytes, all ones after the subtype. The present flags at bytes 11 to 18 are therefore
    // set, and still no port may be reported.
    const Bytes shortRecord = frugen::MakerData(0x30, Bytes(20, 1));

    // An unreadable name list or WWN leaves the ports listed with empty values; only the record
    // too short for its ports gives none. A second record goes on counting where the first
    // stopped.
    const struct {
        const char* what;
        std::vector<Bytes> records;
        Properties ports;
    } cases[] = {
        {"port 1 shares port 0's",
         {frugen::MezzanineRecordData(TwoPorts())},
         {{"MezzPortID0", wwn}, {"MezzPortID1", wwn}}},
        {"shared test byte",
         {frugen::MezzanineRecordData(shared)},
         {{"MezzPortID0", "01:01"}, {"MezzPortID1", "02:02"}, {"MezzPortID2", "03:03"}}},
        {"port 3 shares port 2's",
         {frugen::MezzanineRecordData(pairs)},
         {{"MezzPortID0", "ab:cd"}, {"MezzPortID1", "ab:cd"}}},
        {"WWN cut to 23 characters",
         {frugen::MezzanineRecordData(wide)},
         {{"MezzPortID0", "ee:ee:ee:ee:ee:ee:ee:ee"}, {"MezzPortID1", "ee:ee:ee:ee:ee:ee:ee:ee"}}},
        {"no string list", {frugen::MezzanineRecordData(none)}, {{"MezzPortID0", ""}, {"MezzPortID1", ""}}},
        {"entry of kind 9", {stopKind}, {{"MezzPortID0", ""}, {"MezzPortID1", ""}}},
        {"more than 80 entries", {tooMany}, {{"MezzPortID0", ""}, {"MezzPortID1", ""}}},
        {"WWN past the record", {wwnCut}, {{"MezzPortID0", ""}, {"MezzPortID1", ""}}},
        {"record too short for its ports", {shortRecord}, {}},
        {"two records number on",
         {frugen::MezzanineRecordData(TwoPorts()), frugen::MezzanineRecordData(none)},
         {{"MezzPortID0", wwn}, {"MezzPortID1", wwn}, {"MezzPortID2", ""}, {"MezzPortID3", ""}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortsOfRecords(c.records), c.ports) << c.what;
}

TEST(FruMultiRecord, WwnListsRepeatWithTheSameNumbers)
{
    const Bytes a{0xA0, 0x01}, b{0xB0, 0x02}, c{0xC0, 0x03, 0x04};
    const Properties ports =
        PortsOfRecords({frugen::WwnListRecordData({a, b}, {}), frugen::WwnListRecordData({}, {c})});
    // The WWNs add up over the records, and each record writes the whole list again from 0: first
    // a and b, then a, b and c.
    const Properties expected{{"MezzPortID0", "a0:01"},
                              {"MezzPortID1", "b0:02"},
                              {"MezzPortID0", "a0:01"},
                              {"MezzPortID1", "b0:02"},
                              {"MezzPortID2", "c0:03:04"}};
    EXPECT_EQ(ports, expected);

    Bytes cut = frugen::WwnListRecordData({a, b}, {});
    // Takes the empty second group's count and the last byte of b. Not even the complete a is
    // reported then.
    cut.resize(cut.size() - 2);
    EXPECT_EQ(PortsOfRecords({cut}), Properties{}) << "a group past the record's end";
    // After bytes 4 and 5 come two items of two bytes each (the nines), a block of length 1
    // (0x77), and a group of one WWN with two bytes. The data ends there, without a second group.
    Bytes items = frugen::MakerData(0x32, {0, 0, 2, 9, 9, 9, 9, 1, 0x77, 1, 2, 0x5A, 0x5B});
    EXPECT_EQ(PortsOfRecords({items}), (Properties{{"MezzPortID0", "5a:5b"}})) << "items and block passed over";
}

TEST(FruMultiRecord, DebugLogNamesEachSubtype)
{
    const Bytes wwns = frugen::WwnListRecordData({{1, 2}}, {});
    const std::vector<Bytes> records{frugen::Record(0xD0, frugen::MakerData(0x31, {}), false),
                                     frugen::Record(0xD0, frugen::MakerData(0x02, {}), false),
                                     frugen::Record(0xD0, frugen::MakerData(0x77, {}), false),
                                     frugen::Record(0xD0, wwns, true)};
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    ParseImage(WithRecords(records).Build());
    Bytes badVersion = frugen::CommonHeader(0, 0, 0, 0, 0);
    badVersion[0] = 2;
    // Lowers the checksum by the 1 that the version gained, so the sum still holds and only the
    // version is wrong.
    badVersion[7] = static_cast<std::uint8_t>(badVersion[7] - 1);
    ParseImage(badVersion);
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    // The WWN record's data is 13 bytes long, printed in hex as d, and its dump breaks after 11
    // bytes.
    EXPECT_EQ(log,
              "Parsing the MREC subtype 0x31\n"
              "Parsing the MREC subtype 0x02\n"
              "Parsing the MREC subtype: 0X77 and ignoring......\n"
              "Parsing the MREC subtype 0x32\n"
              "Multi Record info Length = d\n"
              "  0b    00    00    32    00    00    00    00    01    02    01  \n"
              "  02    00  \n"
              "Invalid header\n"
              "Failed to get a valid EEPROM header!\n");
}

// Standard records carry no subtype: their data byte 3 is ordinary data.
TEST(FruMultiRecord, OnlyTheMakersRecordsHaveSubtypes)
{
    // The same data in a record of type 0xD0 gives two ports; here the record is walked, but its
    // 0x30 in byte 3 is not taken for a subtype.
    const Bytes data = frugen::MezzanineRecordData(TwoPorts());
    const Walk walk = ParseImage(WithRecords({frugen::Record(0x02, data, true)}).Build());
    EXPECT_EQ(walk.status, 0);
    EXPECT_EQ(walk.walked.size(), 1u);
    EXPECT_EQ(PortsOf(walk.properties), Properties{});
}

}  // namespace
