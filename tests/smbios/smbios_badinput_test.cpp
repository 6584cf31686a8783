// Structures that claim more than they hold: counts past the record, string numbers past
// the string set, records too short for their fields. Nothing is read past a record:
// a field it lacks reads as zero, a counted entry it lacks is not shown, a string it
// lacks is "Not available", a code past its table is "Undetermined" with the code as raw.
#include <gtest/gtest.h>

#include "smbios_test_util.h"

using namespace smbiostest;

namespace {

// String numbers count from 1, so with this set only number 1 finds text and 2 is already past the
// end.
const std::vector<std::string> kOneString = {"only"};

// How a false count shows depends on what it counts. Entries stored as bytes stop where the record
// stops, entries that are strings are listed up to the count with "Not available" for those
// lacking, and a count that is itself the property appears as claimed.
TEST(SmbiosBadInput, CountsClaimingMoreEntriesThanTheRecordHolds)
{
    // Group items take three bytes, a type and a handle with its low byte first: 11 02 01 gives
    // 0102h and the leftover 07 gives nothing. On-board devices take two, so 83 01 is shown and
    // the lone 85 is dropped. In the event log the two 255s are the descriptor count and size; 08
    // 00 still appears, and a second descriptor would begin past the end. The controller claims
    // 200 (C8h) slots, and its enabled capabilities would follow handles the record lacks, so they
    // yield no values.
    const PropertyCase cases[] = {
        {"group associations: a length with a partial item",
         Structure(14, 1, {1, 0x11, 0x02, 0x01, 0x07}, kOneString),
         "associatedItemHandle",
         {"0102h"}},
        {"configuration options: count 4, one string",
         Structure(12, 1, {4}, kOneString),
         "sysConfigOptionStrings",
         {"only", "Not available", "Not available", "Not available"}},
        {"OEM strings: one declared, none held", Structure(11, 1, {1}), "productID", {"Not available"}},
        {"installable languages: 255 claimed, one held",
         Structure(13, 1, std::vector<uint8_t>(0x12, 0xFF), kOneString),
         "installableLanguages",
         {"255"}},
        {"event log: 255 descriptors of 255 bytes claimed",
         Structure(15, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 0x08, 0}),
         "logType",
         {"POST Error"}},
        {"on-board devices: an odd length",
         Structure(10, 1, {0x83, 1, 0x85}, kOneString),
         "deviceType",
         {"Enabled, Video"}},
        {"memory controller: a slot count past the record",
         Structure(5, 1, {3, 0, 3, 3, 0, 0, 0, 0, 0, 0, 200}),
         "numAssociatedMemorySlots",
         {"00C8h"},
         0},
        {"memory controller: its enabled capabilities read as zero",
         Structure(5, 1, {3, 0, 3, 3, 0, 0, 0, 0, 0, 0, 200}),
         "enabledErrCorrectingCapabilities",
         {},
         0},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

TEST(SmbiosBadInput, StringNumbersPastTheStringSet)
{
    // The bad numbers run from 2, one past the set, up to 255. For the current language the number
    // is the last of 18 field bytes, so the record has to be full length for it to be reached at
    // all.
    const PropertyCase cases[] = {
        {"on-board device description",
         Structure(10, 1, {0x83, 9}, kOneString),
         "deviceDescription",
         {"Not available"}},
        {"group name", Structure(14, 1, {9}, kOneString), "associationGroupName", {"Not available"}},
        {"current language",
         Structure(13, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}, kOneString),
         "currentLanguage",
         {"Not available"}},
        {"battery location", Structure(22, 1, {200}, kOneString), "batteryLocation", {"Not available"}},
        {"probe description", Structure(28, 1, {2, 0x67}, kOneString), "probeDescription", {"Not available"}},
        {"remote access maker", Structure(30, 1, {255, 1}, kOneString), "remoteAccessMfg", {"Not available"}},
        {"management device", Structure(34, 1, {7, 4}, kOneString), "mgmtDeviceDescription", {"Not available"}},
        {"management component", Structure(35, 1, {7}, kOneString), "mgmtDevComponentDescription", {"Not available"}},
        {"power supply location", Structure(39, 1, {1, 2}, kOneString), "Location", {"Not available"}},
        {"memory module socket", Structure(6, 1, {9}, kOneString), "socketDesignation", {"Not available"}, 0},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

// An empty field list leaves just the structure header, so every expected text here is the
// decoder's rendering of zero, not of bytes in the record.
TEST(SmbiosBadInput, HeaderOnlyRecordsReadTheirFieldsAsZero)
{
    // Zero has no single rendering. Numbers keep the digits of their width, four for a word and
    // sixteen for a 64-bit address; coded fields show their text for code 0, which may be "No
    // Error", "Not available" or, for the cooling device, nothing after the label. Lists with a
    // zero count, or with no room for an item, give no values at all, which is why their expected
    // sets are empty.
    const PropertyCase cases[] = {
        {"battery capacity", Structure(22, 1, {}), "designCapacity", {"0000h"}},
        {"reset capabilities",
         Structure(23, 1, {}),
         "resetCapabilities",
         {"System Reset Disabled, Boot Option: Unknown, Boot Option on Limit: Unknown, Watchdog Timer Not Present"}},
        {"power-on schedule", Structure(25, 1, {}), "nextScheduledPowerOn", {"00/00/00/00/00"}},
        {"probe maximum", Structure(26, 1, {}), "probeMaximumValue", {"0000h"}},
        {"cooling type and status", Structure(27, 1, {}), "devTypeAndStatus", {"Device Type: , Status: "}},
        {"memory error address", Structure(18, 1, {}), "memArrayErrAddress", {"00000000"}},
        {"64-bit memory error address", Structure(33, 1, {}), "devErrorAddress", {"0000000000000000"}},
        {"IPMI base address", Structure(38, 1, {}), "BaseAddress", {"0000000000000000h"}},
        {"IPMI interrupt", Structure(38, 1, {}), "IntNumber", {"Unspecified"}},
        {"event log header format", Structure(15, 1, {}), "logHdrFormat", {"0000h"}},
        {"pointing device", Structure(21, 1, {}), "pointingDeviceType", {"Not available"}},
        {"boot status", Structure(32, 1, {}), "BootStatus", {"No Error"}},
        {"group association items", Structure(14, 1, {}), "associatedItemType", {}},
        {"on-board devices", Structure(10, 1, {}), "deviceType", {}},
        {"configuration options", Structure(12, 1, {}), "sysConfigOptionStrings", {}},
    };
    for (const PropertyCase& c : cases)
        ExpectPropertyValues(c);
}

}  // namespace
