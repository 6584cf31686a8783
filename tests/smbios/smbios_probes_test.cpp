// Voltage, temperature and current probes and cooling devices.
#include <gtest/gtest.h>

#include <fstream>

#include "common/foundation/translator.h"
#include "smbios_test_util.h"
#include "support/freshprocess.h"

using namespace smbiostest;

namespace {

// A probe of the given length: description string, location and status, five measured
// words (maximum 8000h, then 7FFFh, 0001h, 0002h, 0003h), OEM double word, nominal word.
std::vector<uint8_t> Probe(uint8_t type, uint8_t locationAndStatus, std::size_t length = 0x16)
{
    // Multi-byte values are stored low byte first, so EF BE AD DE reads DEADBEEFh. The string
    // number sits at offset 4, the measured words start at 6, the OEM double word at 10h and the
    // nominal word at 14h, which makes the full length 16h.
    std::vector<uint8_t> f = {1,    locationAndStatus,
                              0x00, 0x80,
                              0xFF, 0x7F,
                              0x01, 0x00,
                              0x02, 0x00,
                              0x03, 0x00,
                              0xEF, 0xBE,
                              0xAD, 0xDE,
                              0x34, 0x12};
    // Shorter lengths cut fields from the end: 14h drops the nominal word, and 12h leaves only
    // half of the OEM double word.
    f.resize(length - 4);
    return Structure(type, 0x26, f, {"LM78A"});
}

// Builds a cooling device structure of up to 0Fh bytes. The type and status byte is at offset 6,
// the group byte at 7, the OEM double word at 8 and the nominal speed 8000h at 0Ch. The last byte
// is the number of the only string, and a length of 0Eh cuts just that byte off.
std::vector<uint8_t> Cooling(uint8_t typeAndStatus, std::size_t length = 0x0F)
{
    std::vector<uint8_t> f = {0x29, 0x00, typeAndStatus, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01};
    f.resize(length - 4);
    return Structure(27, 0x2C, f, {"Cooling Dev 1"});
}

TEST(Probes, OneDesignWithThePrefixCaptionsAndLocationsOfEachKind)
{
    // The three kinds share the field layout and property names, so one set of bytes serves all of
    // them. Only the record name and the captions differ.
    const struct Case {
        uint8_t type;
        const char* name;
        const char* maximumCaption;
        const char* nominalCaption;
    } cases[] = {
        {26, "voltageProbe0026", "Maximum Level (millivolts)", "Nominal Value (millivolts)"},
        {28, "temperatureProbe0026", "Maximum Temperature (1/10th degrees C)", "Nominal Value (1/10th degrees C)"},
        {29, "currentProbe0026", "Maximum Level (milliamps)", "Nominal Value (milliamps)"},
    };
    for (const Case& c : cases) {
        // 67h splits into the low five bits, 7 for the motherboard, and the upper three bits, 3
        // for OK. The raw value is the undivided byte, 103.
        const XmlObject record = DecodeRecord(Probe(c.type, 0x67));
        EXPECT_EQ(record.GetAttribute("name"), c.name);
        EXPECT_EQ(PropertyNames(record),
                  (std::vector<std::string>{"probeDescription", "probeLocationAndStatus", "probeMaximumValue",
                                            "probeMinimumValue", "probeResolution", "probeTolerance", "probeAccuracy",
                                            "oemSpecific", "probeNominalValue"}));
        EXPECT_EQ(Value(record, "probeDescription"), "LM78A");
        EXPECT_EQ(Value(record, "probeLocationAndStatus"), "Location: Motherboard, Status: OK");
        EXPECT_EQ(Value(record, "probeLocationAndStatus", "raw"), "103");
        // 8000h marks an unknown measurement. The minimum 7FFFh, one below it, is an ordinary
        // value and is printed in hex.
        EXPECT_EQ(Value(record, "probeMaximumValue"), "Unknown");
        EXPECT_EQ(Value(record, "probeMaximumValue", "caption"), c.maximumCaption);
        EXPECT_EQ(Value(record, "probeMinimumValue"), "7FFFh");
        EXPECT_EQ(Value(record, "probeAccuracy"), "0003h");
        EXPECT_EQ(Value(record, "oemSpecific"), "DEADBEEFh");
        EXPECT_EQ(Value(record, "probeNominalValue"), "1234h");
        EXPECT_EQ(Value(record, "probeNominalValue", "caption"), c.nominalCaption);
    }
}

TEST(Probes, LocationAndStatusCodes)
{
    // Location names depend on the probe type: 6Fh holds location 0Fh, which is a drive back plane
    // for type 28 but undetermined for type 26. Location 10h, in 70h, is undetermined for type 28
    // as well. Zero is not undetermined: both of its names are empty, so only the labels remain.
    const struct Case {
        uint8_t type, byte;
        const char* text;
    } cases[] = {
        {28, 0x23, "Location: Processor, Status: Other"},
        {28, 0x6F, "Location: Drive Back Plane, Status: OK"},
        {26, 0x6F, "Location: Undetermined, Status: OK"},
        {29, 0x6B, "Location: Add-in Card, Status: OK"},
        {28, 0x70, "Location: Undetermined, Status: OK"},
        {26, 0xE7, "Location: Motherboard, Status: Undetermined"},
        {26, 0x00, "Location: , Status: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(DecodeRecord(Probe(c.type, c.byte)), "probeLocationAndStatus"), c.text)
            << int{c.type} << " " << int{c.byte};
}

TEST(Probes, TheNominalValueNeedsALengthAbove14h)
{
    // The nominal word starts at offset 14h, so a structure of exactly that length ends just
    // before it, and the property is left out rather than shown as zero.
    EXPECT_EQ(Value(DecodeRecord(Probe(26, 0x67, 0x14)), "probeNominalValue"), "<absent>");
    // Too short for the OEM field: it reads as zero.
    EXPECT_EQ(Value(DecodeRecord(Probe(26, 0x67, 0x12)), "oemSpecific"), "00000000h");
}

TEST(Probes, NamesKeepTheLocaleOfTheirFirstUse)
{
    // The names are filled once per process, so this test needs one in which no probe has been
    // decoded yet. It also keeps the German catalogue away from the other tests.
    InFreshProcess([] {
        // This decode has to come before the locale change, since it is what fixes the names in
        // the first locale.
        const std::string before = Value(DecodeRecord(Probe(26, 0x67)), "probeLocationAndStatus");
        EnterScratchDirectory("smbios-probe-locale");
        // The file name combines the message domain and the locale used below. The key for the
        // label includes its trailing space, which has to match for the label to be translated.
        std::ofstream("probes.de.xml") << "<catalog><entry><key>Motherboard</key><value>Hauptplatine</value></entry>"
                                          "<entry><key>Location: </key><value>Ort: </value></entry></catalog>";
        ASSERT_TRUE(InitTranslator("de")) << "locale refused";
        LoadMessageDomain("probes");
        const std::string after = Value(DecodeRecord(Probe(26, 0x67)), "probeLocationAndStatus");
        // The label follows the new locale; the name stays in the one of the first fill.
        EXPECT_EQ(before, "Location: Motherboard, Status: OK");
        // The catalogue does translate "Motherboard", so the English name here shows that it was
        // not looked up again. "Status: " has no entry and stays as it is.
        EXPECT_EQ(after, "Ort: Motherboard, Status: OK");
    });
}

TEST(CoolingDevice, TypeAndStatusWithTheNominalSpeed)
{
    // 63h holds type 3, Fan, in its low five bits and status 3, OK, in the upper three.
    const XmlObject root = Decode(Cooling(0x63));
    EXPECT_EQ(RootChildren(root), std::vector<std::string>{"coolingDevice002C"});
    ASSERT_FALSE(Records(root).empty());
    const XmlObject& record = *Records(root)[0];
    EXPECT_EQ(PropertyNames(record),
              (std::vector<std::string>{"tempProbeHandle", "devTypeAndStatus", "coolingUnitGroup", "oemSpecific",
                                        "coolingNominalSpeed"}));
    EXPECT_EQ(Value(record, "tempProbeHandle"), "0029h");
    EXPECT_EQ(Value(record, "devTypeAndStatus"), "Device Type: Fan, Status: OK");
    EXPECT_EQ(Value(record, "devTypeAndStatus", "raw"), "99");
    EXPECT_EQ(Value(record, "coolingUnitGroup"), "0001h");
    // The speed word is 8000h, which is treated as unknown, as in the probes.
    EXPECT_EQ(Value(record, "coolingNominalSpeed"), "Unknown");
    // 70h holds type 10h, so all five low bits are needed to find the name.
    EXPECT_EQ(Value(DecodeRecord(Cooling(0x70)), "devTypeAndStatus"), "Device Type: Active Cooling, Status: OK");
    // The speed occupies offsets 0Ch and 0Dh: a length of 0Ch ends before it, and 0Eh is just
    // enough to hold it.
    EXPECT_EQ(Value(DecodeRecord(Cooling(0x63, 0x0C)), "coolingNominalSpeed"), "<absent>");
    EXPECT_EQ(Value(DecodeRecord(Cooling(0x63, 0x0E)), "coolingNominalSpeed"), "Unknown");
}

TEST(CoolingDevice, CodesWithoutANameAreReportedBeforeTheRecord)
{
    // Unlike a probe, which says "Undetermined", a cooling device shows the unnamed code and adds
    // an error for it. EAh holds type 0Ah and status 7, neither of which has a name, so it gives
    // two errors, the type first. The record follows in each case.
    const struct Case {
        uint8_t byte;
        std::vector<std::string> children;
        const char* text;
    } cases[] = {
        {0x6A,
         {"error:record type: 27, device type: 0ah", "coolingDevice002C"},
         "Device Type: invalid (0ah), Status: OK"},
        {0x7F,
         {"error:record type: 27, device type: 1fh", "coolingDevice002C"},
         "Device Type: invalid (1fh), Status: OK"},
        {0xE3, {"error:record type: 27, status: 07h", "coolingDevice002C"}, "Device Type: Fan, Status: invalid (07h)"},
        {0xEA,
         {"error:record type: 27, device type: 0ah", "error:record type: 27, status: 07h", "coolingDevice002C"},
         "Device Type: invalid (0ah), Status: invalid (07h)"},
    };
    for (const Case& c : cases) {
        const XmlObject root = Decode(Cooling(c.byte));
        EXPECT_EQ(RootChildren(root), c.children) << int{c.byte};
        ASSERT_FALSE(Records(root).empty());
        EXPECT_EQ(Value(*Records(root)[0], "devTypeAndStatus"), c.text);
        // The raw attribute keeps the undivided byte even when one or both halves have no name.
        EXPECT_EQ(Value(*Records(root)[0], "devTypeAndStatus", "raw"), std::to_string(c.byte));
        for (const XmlObject* error : root.ChildrenNamed("error"))
            EXPECT_EQ(error->GetAttribute("caption"), "Invalid SMBIOS record");
    }
}

}  // namespace
