// FRU images read over the management processor's diagnosis channel: the real images
// give the description the parser gives their files, the reads follow the area and
// record lengths in the offset's byte order, and a device that does not answer.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include <gtest/gtest.h>

#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/xmlobject.h"
#include "common/management/fruparser.h"
#include "common/management/tavrincontroller.h"
#include "frugenerator.h"
#include "fruxmlview.h"
#include "interfaces/kvappacket.h"
#include "simprocessor.h"
#include "testpaths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kRealImages = TestDataDir("fru");

// A file that cannot be opened gives an empty vector and no error, so a wrong path shows up later
// as a differing description.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The name is part of a path in the shared temporary directory, so tests that may run at the same
// time need different names. An existing file of that name is overwritten.
fs::path WriteImage(const std::string& name, const Bytes& bytes)
{
    const fs::path path = fs::path(testing::TempDir()) / ("tavrindiag-" + name + ".bin");
    // The stream is a temporary and closes at the end of this statement, so the image is
    // completely written before the path is handed to the simulator.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string Processor(const std::string& lines)
{
    return "device management-processor\n" + lines + "end\n";
}

// Both numbers are written in decimal, so address 0x50 appears as 80. With `form` set to
// "wide-low-first" the device takes the low byte of the offset first, and the test must then ask
// for that order in its call too.
std::string Eeprom(int engine, int address, const fs::path& file, const char* form = "wide")
{
    return "  i2c-eeprom " + std::to_string(engine) + " " + std::to_string(address) + " " + file.string() + " " + form +
           "\n";
}

// The text that the reading code has to reproduce. Name, bus, address and selector must be those
// passed to GetFruData, because one caller compares the whole text.
std::string ParsedFile(const Bytes& file, const std::string& name, std::uint8_t bus, std::uint8_t address,
                       unsigned selector)
{
    JexaFruParser parser;
    parser.SetName(name);
    parser.SetBus(bus);
    parser.SetDeviceAddress(address);
    XmlObject result;
    // An image longer than the parser's limit is cut to it before parsing.
    const std::size_t size = std::min(file.size(), JexaFruParser::kMaxImageSize);
    return parser.Parse(result, fru::Bytes(file.data(), size), selector, true).ToString();
}

// The (offset, count) of each I2C read the processor was asked for on the device.
std::vector<std::pair<unsigned, unsigned>> Reads(const ManagementProcessorModel& model, bool lowByteFirst = false)
{
    std::vector<std::pair<unsigned, unsigned>> reads;
    for (const auto& request : model.Requests()) {
        // The length is checked first so that the command, the offset bytes and the count can be
        // read without leaving the request. ACK polls carry the same command and are therefore
        // listed too, which matters to the test that counts 31 entries.
        if (request.size() < kvap::I2cPacket::kSize ||
            LoadLittleEndian<std::uint16_t>(request.data() + kvap::Command::offset) != kvap::kI2c)
            continue;
        const std::uint8_t* data = request.data() + kvap::i2c::kData;
        // The two data bytes hold the device offset: 00 42 means 0x42 with the high byte first,
        // and 42 00 means the same with the low byte first.
        const unsigned offset = lowByteFirst ? data[0] | data[1] << 8 : data[0] << 8 | data[1];
        reads.emplace_back(offset, request[kvap::i2c::ReadCount::offset]);
    }
    return reads;
}

// Reads from `from` up to `to` (exclusive) in chunks of at most 30 bytes.
std::vector<std::pair<unsigned, unsigned>> Chunks(unsigned from, unsigned to)
{
    std::vector<std::pair<unsigned, unsigned>> chunks;
    // Chunks(8, 0x42) covers 58 bytes as (8, 30) and (38, 28). The step is the chunk's own length,
    // so `p` lands exactly on `to` and the unsigned difference cannot wrap; an empty range gives
    // no chunks.
    for (unsigned p = from; p < to; p += std::min(to - p, 30u))
        chunks.emplace_back(p, std::min(to - p, 30u));
    return chunks;
}

// Appends to its own copy of the first list, so calls can be nested to spell out an expected
// sequence of reads.
template <typename T>
std::vector<T> Joined(std::vector<T> first, const std::vector<T>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(TavrinDiagnosisFru, RealImagesGiveTheParsersDescription)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(kRealImages))
        if (entry.path().extension() == ".bin")
            files.push_back(entry.path());
    // Directory order is unspecified. Sorting gives a file the same device address on each run,
    // which keeps a failure repeatable.
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 20u);
    std::string lines;
    // Addresses go up in steps of two from 0x10, so the 20th file gets 0x36. They are cast to one
    // byte below, which leaves room for 120 files before they would wrap.
    for (std::size_t i = 0; i < files.size(); ++i)
        lines += Eeprom(1, static_cast<int>(0x10 + 2 * i), files[i]);
    SimProcessor sim = UseMachine(Processor(lines));
    TavrinController controller;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto address = static_cast<std::uint8_t>(0x10 + 2 * i);
        const std::string read = controller.GetFruData(1, address, false, "fru", 0);
        // The raw dump shows the bytes read, not the whole file; every decoded property agrees.
        const XmlObject ours(read), expected(ParsedFile(ReadFile(files[i]), "fru", 1, address, 0));
        EXPECT_EQ(ours.GetAttribute("name"), "fru");
        EXPECT_EQ(fruview::PropertiesOf(ours), fruview::PropertiesOf(expected)) << files[i].filename();
        // GetFruData opens a channel for its own reads and must have closed it by the time it
        // returns, for each image and not just the last.
        EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    }
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

// A header whose last area starts at `areaOffset / 8` in header byte `area`.
Bytes HeaderImage(int area, std::uint8_t areaOffset8)
{
    // Everything outside the header starts as 0xFF. The tests rely on it: a length byte of 0xFF
    // found past the last area or record stops the reading.
    Bytes image(1024, 0xFF);
    std::fill_n(image.begin(), 8, 0);
    image[0] = 1;
    // Header bytes store area offsets in units of 8 bytes, so 0x40 is stored as 8. `area` has to
    // lie between 1 and 6, between the version byte and the checksum.
    image[static_cast<std::size_t>(area)] = areaOffset8;
    std::uint8_t sum = 0;
    for (int i = 0; i < 7; ++i)
        sum = static_cast<std::uint8_t>(sum + image[static_cast<std::size_t>(i)]);
    // Makes the eight header bytes add up to zero modulo 256. With version 1 and area offset 8 the
    // sum is 9 and the checksum 0xF7.
    image[7] = static_cast<std::uint8_t>(0x100 - sum);
    return image;
}

TEST(TavrinDiagnosisFru, BoardAreaIsReadToItsEndAndOneLengthBeyond)
{
    Bytes image = HeaderImage(JexaFruParser::kBoard, 0x40 / 8);
    std::fill(image.begin() + 8, image.begin() + 0x40, 0);
    image[0x40] = 1;
    // The area length also counts in units of 8: 9 means 72 bytes, from 0x40 up to 0x88.
    image[0x41] = 9;
    std::fill(image.begin() + 0x42, image.begin() + 0x8B, 0);
    image[0x8B] = 0xFF;  // the "length" just past the area ends the reading
    SimProcessor sim = UseMachine(Processor(Eeprom(2, 0x50, WriteImage("board", image))));
    TavrinController controller;
    const std::string read = controller.GetFruData(2, 0x50, false, "board", 0);
    // The first part ends with the length byte at 0x41. The second takes 9 * 8 + 2 = 74 bytes from
    // 0x42, in chunks of 30, 30 and 14, and so ends with the 0xFF at 0x8B.
    EXPECT_EQ(Reads(*sim.model), Joined(Joined({{0u, 8u}}, Chunks(8, 0x42)), Chunks(0x42, 0x8C)));
    // The description includes a dump of the bytes read, so the whole texts agree only if the
    // parser is given exactly the 0x8C bytes that were fetched.
    const Bytes expected(image.begin(), image.begin() + 0x8C);
    EXPECT_EQ(read, ParsedFile(expected, "board", 2, 0x50, 0));
}

TEST(TavrinDiagnosisFru, MultiRecordListIsReadRecordByRecordWithLowByteFirstOffsets)
{
    Bytes image = HeaderImage(JexaFruParser::kMultiRecord, 0x60 / 8);
    std::fill(image.begin() + 8, image.begin() + 0x60, 0);
    // A record is a 5-byte header and its data, with the length in the header's third byte. The
    // first one starts at 0x60 and has 0x10 bytes of data from 0x65 on, so the second header
    // starts at 0x75.
    image[0x62] = 0x10;             // first record's length
    image[0x65 + 0x10 + 2] = 0x20;  // second record's, at 0x77
    // the third header's length byte at 0x9C stays 0xFF
    SimProcessor sim = UseMachine(Processor(Eeprom(3, 0x52, WriteImage("multi", image), "wide-low-first")));
    TavrinController controller;
    controller.GetMultiRecordFruData(3, 0x52, true, "mezz");
    // Each step fetches one record's data together with the next header, since the next length is
    // needed to go on: 0x10 + 5 bytes from 0x65 to 0x7A, then 0x20 + 5 bytes from 0x7A to 0x9F.
    EXPECT_EQ(Reads(*sim.model, true),
              Joined(Joined(Joined({{0u, 8u}}, Chunks(8, 0x65)), Chunks(0x65, 0x7A)), Chunks(0x7A, 0x9F)));
}

TEST(TavrinDiagnosisFru, DeviceThatDoesNotAnswerGivesAnEmptyTextAndClosesTheChannel)
{
    Bytes image = HeaderImage(JexaFruParser::kBoard, 8);
    SimProcessor sim =
        UseMachine(Processor(Eeprom(1, 0x56, WriteImage("noack", image)) + "  fault reply-status 1000 0x0072 105\n"));
    TavrinController controller;
    // Status 105 on every reply means that no device is there, which is reported as an empty text
    // and not as an exception.
    EXPECT_EQ(controller.GetFruData(1, 0x56, false, "absent", 0), "");
    EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

TEST(TavrinDiagnosisFru, OtherHeaderFailuresAreReportedWithTheChannelClosed)
{
    Bytes image = HeaderImage(JexaFruParser::kBoard, 8);
    SimProcessor sim =
        UseMachine(Processor(Eeprom(1, 0x56, WriteImage("busto", image)) + "  fault reply-status 1000 0x0072 106\n"));
    TavrinController controller;
    try {
        controller.GetFruData(1, 0x56, false, "busy", 0);
        ADD_FAILURE() << "no failure";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "Busy Timeout");
    }
    // The data packet and its five retry cycles of five polls and a resend, once.
    EXPECT_EQ(Reads(*sim.model).size(), 31u);
    EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

struct HeaderFailure {
    const char* name;
    // A complete fault with its count and command, unlike a bare kind; the test only puts "fault"
    // in front of it.
    const char* fault;
    const char* caption;  // empty: no FRU device, an empty text
};

class TavrinDiagnosisFruHeader : public ::testing::TestWithParam<HeaderFailure> {};

TEST_P(TavrinDiagnosisFruHeader, EveryFailureIsLoggedAndClosesTheChannel)
{
    // An image of its own per case: the cases run as processes side by side.
    const fs::path image = WriteImage(std::string("header-") + GetParam().name, HeaderImage(JexaFruParser::kBoard, 8));
    SimProcessor sim = UseMachine(Processor(Eeprom(1, 0x56, image) + "  fault " + GetParam().fault + "\n"));
    TavrinController controller;
    // The message checked below needs debug output switched on. The earlier setting is kept and
    // put back, so that later tests in the same process are not affected.
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    std::string caption;
    try {
        // If the call throws, this comparison does not run and the caption is filled in below. If
        // it returns, the caption stays empty, so the check after the capture accepts only the
        // outcome named by the parameter.
        EXPECT_EQ(controller.GetFruData(1, 0x56, false, "header", 0), "");
    } catch (const PmrError& error) {
        caption = error.caption;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    EXPECT_EQ(caption, GetParam().caption);
    EXPECT_NE(log.find("Failed to read Fru Header DATA on I2C Controller\n"), std::string::npos);
    EXPECT_EQ(controller.DiagnosisChannel(), nullptr);
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

// Statuses 104 and 105 both count as no device and give an empty text. Status 106 and a failing
// send are errors to the caller, yet all four must log the same header message and close the
// channel.
INSTANTIATE_TEST_SUITE_P(Faults, TavrinDiagnosisFruHeader,
                         ::testing::Values(HeaderFailure{"no_acknowledge", "reply-status 1000 0x0072 105", ""},
                                           HeaderFailure{"lost_arbitration", "reply-status 1000 0x0072 104", ""},
                                           HeaderFailure{"busy", "reply-status 1000 0x0072 106", "Busy Timeout"},
                                           HeaderFailure{"send_failing", "send 1000 0x0072",
                                                         "TKRCISEND function status returned an error 0x01"}),
                         [](const auto& param) { return std::string(param.param.name); });

// An image whose one record is the maker's mezzanine-port record.
fs::path MezzanineImage(const std::string& name, const frugen::MezzaninePorts& ports)
{
    frugen::Image image;
    image.board = frugen::BoardArea(
        {frugen::Ascii("M"), frugen::Ascii("P"), frugen::Ascii("S"), frugen::Ascii("N"), frugen::Ascii("F")});
    image.records = {frugen::Record(0xD0, frugen::MezzanineRecordData(ports), true)};
    return WriteImage(name, image.Build());
}

TEST(TavrinDiagnosisFru, MezzanineValuesFollowTheSlotsDeclaredDevices)
{
    frugen::MezzaninePorts paired;  // port 1 shares port 0's WWN
    paired.present[0] = paired.present[1] = 1;
    paired.testBytes[0] = 1;
    paired.names = {"port"};
    paired.wwns = {{0x50, 0x06, 0x0b, 0x00, 0x00, 0xc2, 0x62, 0x00}};
    // Three ports but only two names: the third port must still deliver its WWN.
    frugen::MezzaninePorts three;
    three.present[0] = three.present[1] = three.present[2] = 1;
    three.sharedTestByte = 1;
    three.names = {"a", "b"};
    three.wwns = {{1, 1}, {2, 2}, {3, 3}};
    // The machine's SMBIOS table names the product the configuration's entry is keyed by.
    const fs::path smbios = fs::path(TestDataDir("smbios")) / "SuperMicro-X9DBL.bin";
    // The image file is mapped at 0xf0000, and the second line replaces the table address in its
    // entry point with the bytes 20 00 0f 00, which is 0x000f0020 in little-endian order. The
    // table is then looked for inside the mapped area.
    const std::string machine =
        "memory 0xf0000 0x10000 file " + smbios.string() + " read-only\nmemory-bytes 0xf0018 20 00 0f 00\n";
    // The first device declared does not answer: 105 to every exchange of its header read.
    SimProcessor sim = UseMachine(
        machine + Processor(Eeprom(1, 0x52, MezzanineImage("paired", paired), "wide-low-first") +
                            Eeprom(2, 0x54, MezzanineImage("three", three)) + "  fault reply-status 31 0x0072 105\n"));
    const fs::path directory = fs::path(testing::TempDir()) / ("tavrinmezz-" + std::to_string(getpid()));
    fs::create_directories(directory);
    const fs::path previous = fs::current_path();
    // The controller finds sysconf.xml through the working directory, so the test moves into a
    // directory of its own, named by process id, and moves back before removing it.
    fs::current_path(directory);
    // The device attributes are hexadecimal digits without a prefix: "52" and "54" are the
    // addresses 0x52 and 0x54 declared for the simulator above. The entry named "absent" comes
    // first and has no EEPROM behind it.
    std::ofstream("sysconf.xml") << R"(<sysconf><SYSTEM key="X9DBL-3F/X9DBL-iF">
  <APPARATUS name="FRUPARSING" enable="1"/>
  <APPARATUS name="absent" type="MEZZ" slotNumber="1" bus="3" device="58" config="0"/>
  <APPARATUS name="paired" type="MEZZ" slotNumber="1" bus="1" device="52" config="1"/>
  <APPARATUS name="three" type="MEZZ" slotNumber="1" bus="2" device="54" config="0"/>
</SYSTEM></sysconf>)";
    TavrinController controller;
    std::vector<std::string> values = {"kept"};
    // The absent device's header read takes 1 + 5 * (5 + 1) = 31 exchanges, which uses up exactly
    // the 31 failing replies. The two devices after it are then answered normally.
    controller.GetMezzanineFruValues(1, values);
    try {
        controller.GetMezzanineFruValues(2, values);
        ADD_FAILURE() << "slot 2 has no devices";
    } catch (const PmrError& error) {
        EXPECT_EQ(error.caption, "Invalid or missing sysconf entry for ");
        EXPECT_EQ(error.text, "MEZZ FRU entry for slot Number = 2\n");
    }
    fs::current_path(previous);
    fs::remove_all(directory);
    const std::string wwn = "50:06:0b:00:00:c2:62:00";
    // "kept" shows that values are appended to the caller's list. The absent device adds nothing,
    // the paired one adds its single WWN once per port, and the third adds three in port order;
    // the failed call for slot 2 leaves the list as it was.
    EXPECT_EQ(values, (std::vector<std::string>{"kept", wwn, wwn, "01:01", "02:02", "03:03"}));
    EXPECT_EQ(sim.model->OpenChannels(), 0u);
}

}  // namespace
