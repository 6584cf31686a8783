// The FRU EEPROM parser on images built for each behaviour.
#include "common/management/fruparser.h"

#include <gtest/gtest.h>

#include "frugenerator.h"
#include "fruxmlview.h"
#include "support/elements.h"

namespace {

using frugen::Bytes;
using fruview::NamesOf;
using fruview::PropertiesOf;
using fruview::ValueOf;
using Names = std::vector<std::string>;

constexpr const char* kOk = "FRU EEPROM parsed OK...";
constexpr const char* kChecksum = "FRU EEPROM Checksum Error";

// RawData() returns a pointer into the tree it is given, so a test must keep its Parsed object
// alive while it uses that pointer.
struct Parsed {
    int status;
    fruview::Properties properties;
    XmlObject result;
};

// A new parser for each call keeps the status of one image from reaching the next. Selector 0 asks
// for the whole output, and the name "mezz0" ends up in the name of the raw data structure.
Parsed ParseImage(const Bytes& image, unsigned selector = 0, bool deviceForm = true)
{
    JexaFruParser parser;
    parser.SetName("mezz0");
    XmlObject result;
    parser.Parse(result, image, selector, deviceForm);
    return {parser.GetStatus(), PropertiesOf(result), result};
}

// Searches the tree depth first with its own stack and returns null when no raw data was written.
// Only the prefix is compared, because the parser's name follows it.
const XmlObject* RawData(const XmlObject& result)
{
    for (const XmlObject* e : {&result}) {
        std::vector<const XmlObject*> todo{e};
        while (!todo.empty()) {
            const XmlObject* x = todo.back();
            todo.pop_back();
            if (x->GetName() == "structure" && x->GetAttribute("name").rfind("RawFruData_", 0) == 0)
                return x;
            for (auto c = x->ChildrenBegin(); c != x->ChildrenEnd(); ++c)
                todo.push_back(&*c);
        }
    }
    return nullptr;
}

// The texts all differ, so a value shown under the wrong name cannot pass. The product area comes
// last in the image, which the truncation test relies on, and each area's last byte is its
// checksum, which other tests alter.
frugen::Image ThreeAreas()
{
    frugen::Image image;
    image.chassis = frugen::ChassisArea({frugen::Ascii("CH-PART"), frugen::Ascii("CH-SERIAL")});
    image.board = frugen::BoardArea({frugen::Ascii("Maker"), frugen::Ascii("Mezz Adapter"), frugen::Ascii("SN123"),
                                     frugen::Ascii("BPART"), frugen::Ascii("FILE1")});
    image.product = frugen::ProductArea({frugen::Ascii("PMaker"), frugen::Ascii("PName"), frugen::Ascii("PPart"),
                                         frugen::Ascii("PVer"), frugen::Ascii("PSerial"), frugen::Ascii("PAsset")});
    return image;
}

TEST(FruFieldCodec, EncodingsDecode)
{
    // The top two bits of a field's first byte give the encoding and the low six the byte count:
    // 0x83 is six-bit text in three bytes. Six-bit characters are packed from the low bits up and
    // offset by 32: 0x29 is 41, and 41 + 32 is 'I'; the next takes the low half of 0xDC as its
    // upper four bits, 48 + 32, 'P'. BCD plus reads the high nibble first, with A, D and E as
    // spaces, B as '-', C as '.' and F as 'B'.
    const struct {
        Bytes field;
        std::string text;
    } cases[] = {
        {{0x83, 0x29, 0xDC, 0xA6}, "IPMI"},  // six-bit packed: three bytes, four characters
        {{0x41, 0x1F}, "1B"},
        {{0x41, 0xAB}, " -"},
        {{0x42, 0x0C, 0xDE}, "0.  "},
        {{0xC3, 'a', 'b', 'c'}, "abc"},
        {{0x03, 'a', 'b', 'c'}, ""},  // binary: not decoded
        {{0xC0}, ""},
        {{0x82, 0x29, 0xDC}, "IP"},  // 16 bits give two characters
    };
    for (const auto& c : cases) {
        const auto field = fru::ReadField(c.field, 0);
        ASSERT_TRUE(field);
        EXPECT_EQ(fru::DecodeFieldText(*field, 64, 32), c.text);
    }
    // 0xC5 announces five bytes and two follow, so no field may be returned.
    const Bytes overlong{0xC5, 'a', 'b'};
    EXPECT_FALSE(fru::ReadField(overlong, 0)) << "data past the area";
    EXPECT_EQ(fru::HexBytesText(Bytes{0x50, 0x06, 0x0b}), "50:06:0b");
    // The 32 digits take 16 bytes. The limit of 23 is odd, so the cut falls between the two digits
    // of one byte.
    const Bytes digits = frugen::BcdPlus("12345678901234567890123456789012");
    const auto bcd = fru::ReadField(digits, 0);
    EXPECT_EQ(fru::DecodeFieldText(*bcd, 23, 12), "12345678901234567890123");
}

TEST(FruParser, RejectsImagesOutsideTheSizeLimits)
{
    // An image must hold 8 to 1024 bytes, and 7 and 1025 lie just outside. The zero bytes never
    // reach the header check: 64 of them give status 2 in the header test, here the status is 1.
    for (const std::size_t size : {std::size_t{0}, std::size_t{7}, std::size_t{1025}}) {
        const Bytes image(size, 0);
        const Parsed p = ParseImage(image);
        EXPECT_EQ(p.status, 1) << size;
        EXPECT_EQ(NamesOf(p.properties), Names{"fruReadBufEmptyError"});
        EXPECT_EQ(ValueOf(p.properties, "fruReadBufEmptyError"), "Verify FRU data");
        EXPECT_EQ(RawData(p.result), nullptr);
    }
}

TEST(FruParser, HeaderOnlyImageParsesWithOneRawLine)
{
    const Parsed p = ParseImage(frugen::CommonHeader(0, 0, 0, 0, 0));
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(NamesOf(p.properties), Names{"fruStatus"});
    EXPECT_EQ(ValueOf(p.properties, "fruStatus"), kOk);
    const XmlObject* raw = RawData(p.result);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->GetAttribute("name"), "RawFruData_mezz0");
    // A raw line covers 16 bytes, so the 8-byte header fills part of one, and its name is the
    // range in hexadecimal.
    ASSERT_EQ(std::distance(raw->ChildrenBegin(), raw->ChildrenEnd()), 1);
    EXPECT_EQ(raw->ChildrenBegin()->GetAttribute("name"), "0000 - 0007");
    EXPECT_EQ(p.result.GetName(), "device");
    // This is the default description; with a board area the board's product name takes its place.
    EXPECT_EQ(p.result.GetAttribute("description"), "Mezzanine Fru Data");
}

TEST(FruParser, BadHeadersShowTheHeaderErrorAndRawData)
{
    Bytes badSum = frugen::CommonHeader(0, 0, 1, 0, 0);
    badSum[7] ^= 1;
    Bytes version2 = frugen::CommonHeader(0, 0, 0, 0, 0);
    version2[0] = 2;
    // Raising the version by one and lowering the checksum by one keeps the sum at zero, so the
    // version is the only thing wrong.
    version2[7] = static_cast<std::uint8_t>(version2[7] - 1);
    const struct {
        Bytes image;
        // Sixty-four zero bytes sum to zero and fail on the version, status 2. Eight 0xFF bytes
        // sum to 0xF8 modulo 256 and give 12, though their version is wrong too: the checksum is
        // checked first.
        int status;
    } cases[] = {{badSum, 12}, {version2, 2}, {Bytes(64, 0), 2}, {Bytes(64, 0xFF), 12}};
    for (const auto& c : cases) {
        const Parsed p = ParseImage(c.image);
        EXPECT_EQ(p.status, c.status);
        EXPECT_EQ(NamesOf(p.properties), Names{"fruHeaderError"});
        EXPECT_NE(RawData(p.result), nullptr);
        // CheckHeader() alone must reach the same verdict as a full Parse().
        JexaFruParser parser;
        EXPECT_FALSE(parser.CheckHeader(c.image));
        EXPECT_EQ(parser.GetStatus(), c.status);
    }
}

TEST(FruParser, AreasShowTheirTextsInOrder)
{
    const Parsed p = ParseImage(ThreeAreas().Build());
    EXPECT_EQ(p.status, 0);
    const fruview::Properties expected{
        {"fruStatus", kOk},
        {"chassisPartNumber", "CH-PART"},
        {"chassisSerialNumber", "CH-SERIAL"},
        {"boardManufactureName", "Maker"},
        {"boardProductName", "Mezz Adapter"},
        {"isBoardSerialNumberValid", "Yes"},
        {"boardSerialNumber", "SN123"},
        {"boardSparePartNumber", "BPART"},
        {"boardFruFileId", "FILE1"},
        {"productManufactureName", "PMaker"},
        {"productProductName", "PName"},
        {"productSKUNumber", "PPart"},
        {"productVersionNumber", "PVer"},
        {"productSerialNumber", "PSerial"},
        {"productAssetTag", "PAsset"},
    };
    auto shown = p.properties;
    ASSERT_FALSE(shown.empty());
    ASSERT_FALSE(shown.empty());
    // The checksum depends on the bytes of the area, so it is compared with the area's last byte,
    // in decimal, and removed before the fixed list is compared.
    ASSERT_EQ(shown.back().first, "productChecksum");
    EXPECT_EQ(shown.back().second, std::to_string(ThreeAreas().product.back()));
    shown.pop_back();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(p.result.GetAttribute("description"), "Mezz Adapter");
    EXPECT_EQ(p.result.GetAttribute("class"), "bladesOption");
}

TEST(FruParser, FailedBoardAreaHidesOnlyItsTexts)
{
    frugen::Image image = ThreeAreas();
    // Only the checksum byte changes, so the board texts are still readable in the image and are
    // hidden purely because the area failed.
    image.board.back() ^= 0x01;
    const Parsed p = ParseImage(image.Build());
    EXPECT_EQ(p.status, 12);
    EXPECT_EQ(ValueOf(p.properties, "fruStatus"), kChecksum) << "kept although the product area passed";
    EXPECT_EQ(ValueOf(p.properties, "chassisPartNumber"), "CH-PART");
    EXPECT_EQ(ValueOf(p.properties, "productProductName"), "PName");
    for (const auto& [name, value] : p.properties)
        EXPECT_NE(name.rfind("board", 0), 0u) << name;
}

TEST(FruParser, VersionFailuresNameTheirArea)
{
    // The pointer to member lets one loop damage a different area of a new image each time.
    const struct {
        Bytes frugen::Image::*area;
        int status;
    } cases[] = {{&frugen::Image::chassis, 5}, {&frugen::Image::board, 6}, {&frugen::Image::product, 7}};
    for (const auto& c : cases) {
        frugen::Image image = ThreeAreas();
        Bytes& area = image.*c.area;
        area[0] = 2;
        // As in the header test, the checksum makes up for the new version, otherwise the status
        // would be 12.
        area.back() = static_cast<std::uint8_t>(area.back() - 1);
        EXPECT_EQ(ParseImage(image.Build()).status, c.status);
    }
    frugen::Image internal;
    // These bytes do not sum to zero, yet the version failure is what gets reported for the
    // internal use area.
    internal.internalUse = {2, 0xAA, 0xBB, 0, 0, 0, 0, 0};
    EXPECT_EQ(ParseImage(internal.Build()).status, 4);
}

TEST(FruParser, BoardSerialValidityAndTextLimits)
{
    // One character that is neither a letter nor a digit, be it a hyphen or an inner space, makes
    // the serial number invalid.
    const struct {
        std::string serial, valid;
    } cases[] = {{"AB12cd", "Yes"}, {"AB-12", "No"}, {"AB 12", "No"}};
    for (const auto& c : cases) {
        frugen::Image image;
        image.board = frugen::BoardArea(
            {frugen::Ascii("M"), frugen::Ascii("P"), frugen::Ascii(c.serial), frugen::Ascii("N"), frugen::Ascii("F")});
        EXPECT_EQ(ValueOf(ParseImage(image.Build()).properties, "isBoardSerialNumberValid"), c.valid) << c.serial;
    }
    const std::string thirty(30, 'C'), seventy(63, 'B');
    frugen::Image image;
    image.chassis = frugen::ChassisArea({frugen::Ascii(thirty), frugen::Ascii("S")});
    // Forty digits need 20 bytes and stay below the board's limit of 64 characters, so nothing is
    // cut.
    image.board = frugen::BoardArea({frugen::Ascii("M"), frugen::BcdPlus(std::string(40, '7')), frugen::Ascii("S"),
                                     frugen::Ascii("N"), frugen::Ascii("F")});
    const Parsed p = ParseImage(image.Build());
    EXPECT_EQ(ValueOf(p.properties, "chassisPartNumber"), thirty.substr(0, 23));
    EXPECT_EQ(ValueOf(p.properties, "boardProductName"), std::string(40, '7'));
    frugen::Image longName;
    // An ASCII field holds at most 63 bytes and cannot reach the limit of 64. Packed as six-bit
    // text, 80 characters take 60 bytes, decode to 80 and are cut to 64.
    longName.board = frugen::BoardArea({frugen::Ascii("M"), frugen::SixBitAscii(std::string(80, 'X')),
                                        frugen::Ascii("S"), frugen::Ascii("N"), frugen::Ascii("F")});
    EXPECT_EQ(ValueOf(ParseImage(longName.Build()).properties, "boardProductName"), std::string(64, 'X'));
}

TEST(FruParser, BinaryFieldsEndChassisAndBoardButNotProduct)
{
    frugen::Image image;
    // A binary part number ends the chassis area at once, so the readable "S" after it is not
    // shown either.
    image.chassis = frugen::ChassisArea({frugen::Binary({1, 2}), frugen::Ascii("S")});
    // In the board area a binary manufacturer is merely left out and the product name still
    // appears. The binary serial number then ends the area: neither its validity nor "N" and "F"
    // are shown.
    image.board = frugen::BoardArea(
        {frugen::Binary({9}), frugen::Ascii("P"), frugen::Binary({1}), frugen::Ascii("N"), frugen::Ascii("F")});
    // The binary product name is left out and the four texts after it are still read.
    image.product = frugen::ProductArea({frugen::Ascii("M"), frugen::Binary({1}), frugen::Ascii("K"),
                                         frugen::Ascii("V"), frugen::Ascii("S"), frugen::Ascii("A")});
    const Parsed p = ParseImage(image.Build());
    EXPECT_EQ(p.status, 0);
    const Names names = NamesOf(p.properties);
    const Names expected{"fruStatus",        "boardProductName",     "productManufactureName",
                         "productSKUNumber", "productVersionNumber", "productSerialNumber",
                         "productAssetTag",  "productChecksum"};
    EXPECT_EQ(names, expected);
}

TEST(FruParser, BoardCustomFieldsNameTheOemAssemblyPartNumber)
{
    const Bytes standard = frugen::Fields(
        {frugen::Ascii("M"), frugen::Ascii("P"), frugen::Ascii("S"), frugen::Ascii("N"), frugen::Ascii("F")});
    // The first byte gives the length and the second a tag. 0xC6 covers the tag 0xD3 and five
    // bytes of digits, of which nine are shown: 12 34 56 78 9A becomes "123456789". After 0xD7
    // come ten plain characters. A field tagged 0xD5 is passed over and the search goes on to the
    // next one. "<missing>" is what ValueOf() gives for a property that is not there.
    const struct {
        std::vector<Bytes> custom;
        std::string oem;
    } cases[] = {
        {{{0xC6, 0xD3, 0x12, 0x34, 0x56, 0x78, 0x9A}}, "123456789"},
        {{{0xCB, 0xD7, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}}, "ABCDEFGHIJ"},
        {{{0xC6, 0xD5, 0x11, 0x11, 0x11, 0x11, 0x11}, {0xCB, 0xD7, 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'}},
         "ZZZZZZZZZZ"},
        {{{0xC3, 0xD3, 0x12, 0x34}}, "<missing>"},  // too short for its digits
        {{{0xC2, 0x44, 0x55}}, "<missing>"},
    };
    for (const auto& c : cases) {
        // The five standard fields go in as one block of bytes, and the custom fields must follow
        // them.
        std::vector<Bytes> fields{Bytes{standard}};
        fields.insert(fields.end(), c.custom.begin(), c.custom.end());
        frugen::Image image;
        image.board = frugen::Area({0x19, 0, 0, 0}, fields);
        const Parsed p = ParseImage(image.Build());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(ValueOf(p.properties, "boardOEMAssemblyPartNumber"), c.oem);
    }
}

TEST(FruParser, InternalUseShowsTheChassisNumberEvenWhenEmpty)
{
    frugen::Image image;
    image.internalUse = {1, 0xDE, 0xAD, 0xBE, 0xEF};
    Parsed p = ParseImage(image.Build());
    EXPECT_EQ(p.status, 0);
    // There is no chassis area here, so the part number can only be the empty one that comes with
    // internal use.
    EXPECT_EQ(p.properties, (fruview::Properties{{"fruStatus", kOk}, {"chassisPartNumber", ""}}));

    image.chassis = frugen::ChassisArea({frugen::Ascii("CP"), frugen::Ascii("CS")});
    p = ParseImage(image.Build());
    // With both areas present the part number appears twice, first for internal use and then for
    // the chassis. Comparing the full list catches a lost or extra copy.
    const fruview::Properties expected{
        {"fruStatus", kOk}, {"chassisPartNumber", "CP"}, {"chassisPartNumber", "CP"}, {"chassisSerialNumber", "CS"}};
    EXPECT_EQ(p.properties, expected);
}

// The internal use area has no length byte: a byte there that would be read as one must
// not make the area swallow or miss what follows.
TEST(FruParser, InternalUseAreaEndsAtTheNextArea)
{
    frugen::Image image = ThreeAreas();
    // Read as a length in units of eight bytes, the second byte, 7, would give 56 bytes and end
    // the area far short of its 300.
    image.internalUse = Bytes(300, 0x07);
    image.internalUse[0] = 1;
    const Parsed p = ParseImage(image.Build());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(ValueOf(p.properties, "boardProductName"), "Mezz Adapter");
}

TEST(FruParser, AreasLongerThan248BytesAreRead)
{
    frugen::Image image;
    std::vector<Bytes> fields{frugen::Ascii("M"), frugen::Ascii("P"), frugen::Ascii("S"), frugen::Ascii("N"),
                              frugen::Ascii("F")};
    // The six fillers take 61 bytes each, 366 together, so the field added after them starts
    // beyond offset 255 and is found only if offsets are kept in more than one byte.
    for (int i = 0; i < 6; ++i)
        fields.push_back(frugen::Ascii(std::string(60, 'x')));
    fields.push_back({0xCB, 0xD7, 'L', 'A', 'T', 'E', 'F', 'I', 'E', 'L', 'D', '!'});
    image.board = frugen::Area({0x19, 0, 0, 0}, fields);
    // Guards the test itself: a shorter area would no longer reach the case it is meant for.
    ASSERT_GT(image.board.size(), 255u);
    const Parsed p = ParseImage(image.Build());
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(ValueOf(p.properties, "boardOEMAssemblyPartNumber"), "LATEFIELD!");
}

TEST(FruParser, ProductChecksumShownOnlyWhenNotZero)
{
    // Each step of pad lowers the checksum by one, modulo 256, so at most one value gives zero.
    // The bound of 255 lets the 8-bit counter end the loop; if the one untried value were the
    // match, FAIL() would report it.
    for (std::uint8_t pad = 0; pad < 255; ++pad) {
        Bytes area = frugen::Area({0x19}, {frugen::Ascii("M"), frugen::Ascii("N"), frugen::Ascii("P"),
                                           frugen::Ascii("V"), frugen::Ascii("S"), Bytes{0xC1, pad}});
        if (area.back() != 0)
            continue;
        frugen::Image image;
        image.product = area;
        const Parsed p = ParseImage(image.Build());
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(ValueOf(p.properties, "productChecksum"), "<missing>");
        EXPECT_EQ(ValueOf(p.properties, "productSerialNumber"), "S");
        return;
    }
    FAIL() << "no pad byte gave a zero checksum";
}

// Every cut of an image ends inside its last area: that area no longer lies within the
// image and fails like a bad checksum, while the areas before the cut still show.
TEST(FruParser, TruncatedImagesFailTheAreaTheyCut)
{
    const Bytes whole = ThreeAreas().Build();
    // Header offsets count units of eight bytes.
    const std::size_t productStart = whole[4] * 8u;
    // Cuts start at 8 because a shorter image is refused outright with status 1 and shows no
    // areas.
    for (std::size_t size = 8; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(size));
        const Parsed p = ParseImage(cut);
        EXPECT_EQ(p.status, 12) << size;
        EXPECT_EQ(ValueOf(p.properties, "productProductName"), "<missing>") << size;
        // Shorter cuts may reach into the board area itself, so its text is expected only once the
        // cut lies in the product area.
        if (size >= productStart) {
            EXPECT_EQ(ValueOf(p.properties, "boardProductName"), "Mezz Adapter") << size;
        }
    }
    // The offsets 0x40 to 0x7F mean bytes 512 to 1016, while the image has 8. The parser must
    // report this without reading there, and shows the status alone.
    const Parsed past = ParseImage(frugen::CommonHeader(0, 0x40, 0x50, 0x60, 0x7F));
    EXPECT_EQ(past.status, 12);
    EXPECT_EQ(NamesOf(past.properties), Names{"fruStatus"});
}

// The sections that pass their checks are counted against the EEPROM's 1024 bytes; two
// areas on the same bytes outgrow it, and are still decoded.
TEST(FruParser, SectionsBeyondTheEepromSizeAreFlagged)
{
    std::vector<Bytes> fields{frugen::Ascii("M"), frugen::Ascii("Shared"), frugen::Ascii("S"), frugen::Ascii("N"),
                              frugen::Ascii("F")};
    for (int i = 0; i < 10; ++i)
        fields.push_back(frugen::Ascii(std::string(60, 'x')));
    // Board and product both get offset 1, byte 8, and so share one area.
    Bytes image = frugen::CommonHeader(0, 0, 1, 1, 0);
    const Bytes area = frugen::Area({0x19, 0, 0, 0}, fields);
    // Two sections of more than 520 bytes count as over 1040, past the 1024 limit, while the image
    // itself stays below it and is accepted.
    ASSERT_GT(area.size(), 520u);
    image.insert(image.end(), area.begin(), area.end());
    const Parsed p = ParseImage(image);
    EXPECT_EQ(p.status, 11);
    EXPECT_EQ(ValueOf(p.properties, "fruStatus"), "Internal error indexing EEPROM buffer");
    EXPECT_EQ(ValueOf(p.properties, "boardProductName"), "Shared");
    // Product fields start three bytes earlier than board fields, so the three zero bytes are read
    // as empty manufacturer, name and part number. "M" becomes the version and "Shared" the serial
    // number.
    EXPECT_EQ(ValueOf(p.properties, "productSerialNumber"), "Shared") << "read at the product offsets";
}

TEST(FruParser, FindLastArea)
{
    // The largest offset wins, times eight: 9 gives 72. Areas are numbered from 1 and the first of
    // equals is taken, so 9 in places 3 and 5 gives area 3. Offsets such as 0x81, byte 1032, lie
    // past the EEPROM's 1024 bytes and give the same answer as no areas: offset 0, area 1, status
    // 13.
    const struct {
        std::uint8_t bytes[5];
        unsigned offset;
        int area, status;
    } cases[] = {
        {{1, 2, 9, 0, 9}, 72, 3, 0}, {{0, 0, 0, 0, 0}, 0, 1, 13},      {{0, 0x90, 0, 0, 0}, 0, 1, 13},
        {{5, 5, 5, 5, 5}, 40, 1, 0}, {{0, 0, 0, 0, 0x7F}, 1016, 5, 0}, {{0x81, 0, 0, 0, 0}, 0, 1, 13},
    };
    for (const auto& c : cases) {
        const Bytes header = frugen::CommonHeader(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3], c.bytes[4]);
        JexaFruParser parser;
        // -1 is no valid area number, so a call that leaves the argument untouched fails the
        // check.
        int area = -1;
        EXPECT_EQ(parser.FindLastArea(header, area), c.offset);
        EXPECT_EQ(area, c.area);
        EXPECT_EQ(parser.GetStatus(), c.status);
    }
}

TEST(FruParser, OutputFormsAndSectionSelector)
{
    frugen::Image image = ThreeAreas();
    frugen::MezzaninePorts ports;
    ports.present[0] = 1;
    ports.testBytes[0] = 1;
    ports.names = {"p0"};
    ports.wwns = {{1, 2, 3, 4, 5, 6, 7, 8}};
    image.records = {frugen::Record(0xD0, frugen::MezzanineRecordData(ports), true)};
    const Bytes bytes = image.Build();

    // Selector 5 yields the multirecord section alone, without the status, the area texts or the
    // raw data.
    const Parsed section = ParseImage(bytes, 5);
    EXPECT_EQ(section.properties, (fruview::Properties{{"MezzPortID0", "01:02:03:04:05:06:07:08"}}));
    EXPECT_EQ(RawData(section.result), nullptr);
    EXPECT_NE(section.result.ToString().find("<MultiRecordSection>"), std::string::npos);
    // Selectors above 5 fall back to the whole output, recognised by fruStatus in first place.
    // value_or() turns an empty list into a failed comparison instead of an invalid access.
    for (const unsigned selector : {6u, 0xFFFFFFFFu})
        EXPECT_EQ(
            ElementAt(ParseImage(bytes, selector).properties, 0).value_or(fruview::Properties::value_type{}).first,
            "fruStatus")
            << selector;

    const Parsed structure = ParseImage(bytes, 0, false);
    EXPECT_EQ(structure.result.GetName(), "structure");
    EXPECT_EQ(structure.result.GetAttribute("name"), "mfgFRU");
    EXPECT_EQ(structure.result.GetAttribute("caption"), "Mfg Fru Data");
    ASSERT_FALSE(structure.properties.empty());
    EXPECT_EQ(structure.properties.back().first, "MezzPortID0") << "ports follow the areas";
}

TEST(FruParser, RawDataLinesShowHexAndPrintableBytes)
{
    Bytes image = frugen::CommonHeader(0, 0, 0, 0, 0);
    // The hex escape ends at 'z', which is no hex digit, so the string has nine characters. With
    // the header that makes 17 bytes: one full line and one byte on a second.
    for (const char c : std::string("Ab-9 _\x01z!"))
        image.push_back(static_cast<std::uint8_t>(c));
    const Parsed p = ParseImage(image);
    const XmlObject* raw = RawData(p.result);
    ASSERT_NE(raw, nullptr);
    auto line = raw->ChildrenBegin();
    ASSERT_EQ(std::distance(line, raw->ChildrenEnd()), 2);
    EXPECT_EQ(line->GetAttribute("hexData"), "1");
    // Bytes stand in groups of four, first in hex and then as characters. A space is shown as
    // itself, while the underscore and 0x01 become dots, as does '!' on the second line.
    EXPECT_EQ(line->GetAttribute("value"),
              "01 00 00 00   00 00 00 FF   41 62 2D 39   20 5F 01 7A   ________________"
              " .  .  .  .    .  .  .  .    A  b  -  9       .  .  z   ");
    ++line;
    EXPECT_EQ(line->GetAttribute("name"), "0010 - 0010");
    // A short line is not padded: the separator follows directly after its last byte.
    EXPECT_EQ(line->GetAttribute("value"), "21   ________________ .   ");
    const auto first = raw->ChildrenBegin();
    // Looking attributes up by name would not reveal their order, so they are collected by
    // iteration.
    std::vector<std::string> order;
    for (auto a = first->AttributesBegin(); a != first->AttributesEnd(); ++a)
        order.emplace_back(a->GetName());
    EXPECT_EQ(order, (Names{"name", "caption", "hexData", "value"}));
}

}  // namespace
