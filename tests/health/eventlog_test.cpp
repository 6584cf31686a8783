/*
 * Tests the event log from the simulated device up to the free functions: reading and decoding
 * entries, appending, changing counts and severities, clearing, and the ways each of them can
 * fail. UseLog sets up the device's entries; reading turns them into a list of records in the
 * facade, while changes go to the device and are checked there. An entry's id on the device and
 * its position in the list are different things, and several tests exist to keep them apart. Tests
 * that check time stamps replace the clock and put it back at the end.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "common/health/eventlog/xevaccess.h"
#include "common/health/eventlog/xevmodel.h"
#include "common/health/healthgateway.h"
#include "common/health/model/data.h"
#include "common/health/model/metadata.h"
#include "common/health/model/metadataimpl.h"
#include "common/health/windowshealthdriverfacadeimpl.h"
#include "healthmachine.h"

namespace {

std::string Field(XevRecord* record, const std::string& name)
{
    PropertyData* p = record->getData()->getProperty(name);
    return p != nullptr && p->getData() != nullptr ? p->getData()->toString() : "<none>";
}

std::string TypeName(XevRecord* record)
{
    return record->getRecordType()->getStructMetaData()->getName();
}

class EventLogTest : public HealthTest {
protected:
    // Entry lines give id, class, code and severity, followed by options. The driver reports a
    // version but answers no tables, and the closing "end" is added here.
    std::shared_ptr<SimMachine> UseLog(const std::string& entries)
    {
        return UseMachine("version 3 4 0", "event-log\n" + entries + "\nend\n");
    }
    HealthDriverFacadeImpl& Facade() { return *HealthFacadeImpl(); }
};

TEST_F(EventLogTest, ReadingDecodesEachEntryByItsClassAndCode)
{
    // The bytes of entry 1 fill the fields after the common ones: 4 for Slot, 2 for Module, then
    // "SN1" up to the zero. Ids 3 and 4 are left out on purpose, and entries 5 and 6 have no
    // record type of their own.
    UseLog(
        "entry 1 3 1 9 first 2026-03-05/14:07 last 2026-03-06/08:30 count 300 bytes 04 02 53 4e 31 00\n"
        "entry 2 15 0 2 text \"diag text\"\n"
        "entry 5 12 3 0\n"
        "entry 6 50 4 15\n");
    HealthDriverFacadeImpl& f = Facade();
    f.readXevLog();
    ASSERT_EQ(f.xevRecordCount(), 4u);
    XevRecord* corrected = f.getXevRecord(0);
    EXPECT_EQ(TypeName(corrected), "Corrected");
    EXPECT_EQ(corrected->getEntryId(), 1);
    EXPECT_EQ(Field(corrected, "Slot"), "4");
    EXPECT_EQ(Field(corrected, "Module"), "2");
    EXPECT_EQ(Field(corrected, "Serial Number"), "SN1");
    EXPECT_EQ(Field(corrected, "Severity"), "Caution");
    // 300 does not fit the one-byte field: 300 - 256 = 44.
    EXPECT_EQ(Field(corrected, "Count"), "44") << "the count's low byte";
    // The day and the minute are padded to two digits, month and hour are not, and the line break
    // belongs to the value.
    EXPECT_EQ(Field(corrected, "InitialUpdate"), "3/05/2026 14:07\n");
    EXPECT_EQ(Field(corrected, "LastUpdate"), "3/06/2026 8:30\n");
    EXPECT_EQ(TypeName(f.getXevRecord(1)), "Unknown") << "Diags code 0 is its own record type";
    EXPECT_NE(f.getXevRecord(1)->getRecordType(), f.defaultRecordType());
    EXPECT_EQ(Field(f.getXevRecord(1), "Text"), "diag text");
    EXPECT_EQ(f.getXevRecord(2)->getRecordType(), f.defaultRecordType()) << "Ups has no record types";
    EXPECT_EQ(Field(f.getXevRecord(2), "Class"), "12");
    EXPECT_EQ(f.getXevRecord(3)->getRecordType(), f.defaultRecordType()) << "an unknown class";
    EXPECT_EQ(Field(f.getXevRecord(3), "Code"), "4");
    EXPECT_EQ(f.getXevRecord(4), nullptr) << "past the list";
    EXPECT_EQ(f.xevClassCount(), 25u) << "class 50 entered without a class";
    // Reads ask for the id after the last one seen.
    EXPECT_EQ(Journal("health-event-log read"),
              (std::vector<std::string>{
                  "health-event-log read 0x0 = id 0x1 length 34", "health-event-log read 0x2 = id 0x2 length 38",
                  "health-event-log read 0x3 = id 0x5 length 28", "health-event-log read 0x6 = id 0x6 length 28",
                  "health-event-log read 0x7 no entry"}));
}

// A record type that says when it is deleted.
class WatchedRecordType : public XevRecordTypeImpl {
public:
    WatchedRecordType(int code, bool& deleted)
        : XevRecordTypeImpl(code, new StructMetaDataImpl("Watched")), deleted_(deleted)
    {}
    ~WatchedRecordType() override { deleted_ = true; }

private:
    // Refers to the test's flag, which must outlive the object because the destructor writes to
    // it.
    bool& deleted_;
};

TEST_F(EventLogTest, AReplacedRecordTypeOutlivesTheRecordsReadWithIt)
{
    UseLog("entry 1 3 1 9\n");
    HealthDriverFacadeImpl& f = Facade();
    f.readXevLog();
    ASSERT_EQ(f.xevRecordCount(), 1u);
    auto* memory = dynamic_cast<XevClassImpl*>(f.getXevClass(3));
    ASSERT_NE(memory, nullptr);
    // Taken before the replacement, as a later lookup returns the new type. The record read
    // earlier still refers to this one, so the class may not delete it when its code is given to
    // another.
    XevRecordType* corrected = memory->getRecordType(1);
    memory->addRecordType(new XevRecordTypeImpl(1, new StructMetaDataImpl("Replacement")));
    EXPECT_EQ(memory->getRecordType(1)->getStructMetaData()->getName(), "Replacement");
    EXPECT_EQ(f.getXevRecord(0)->getRecordType(), corrected);
    EXPECT_EQ(TypeName(f.getXevRecord(0)), "Corrected");
}

TEST(XevClassTest, AReplacedRecordTypeGoesWithItsClassNotBefore)
{
    bool deleted = false;
    {
        // The inner scope destroys the class while the flag still exists, which lets the test see
        // that a replaced type is deleted then and no sooner.
        XevClassImpl alone(40, "Alone");
        alone.addRecordType(new WatchedRecordType(2, deleted));
        alone.addRecordType(new XevRecordTypeImpl(2, new StructMetaDataImpl("Second")));
        EXPECT_FALSE(deleted);
        EXPECT_EQ(alone.getRecordTypeCount(), 1u);
        EXPECT_EQ(alone.getRecordType(2)->getStructMetaData()->getName(), "Second");
        XevRecordType* second = alone.getRecordType(2);
        // Adding the registered object again must not treat it as replaced by itself. Otherwise it
        // could be deleted while in use, or twice when the class goes.
        alone.addRecordType(dynamic_cast<XevRecordTypeImpl*>(second));  // the same one again
        EXPECT_EQ(alone.getRecordType(2)->getStructMetaData()->getName(), "Second");
    }
    EXPECT_TRUE(deleted);
}

// Event log lines and the number of records that reading them must give. The point of these cases
// is that reading comes to an end.
struct LogShape {
    const char* name;
    std::string entries;
    std::size_t records;
};

void PrintTo(const LogShape& s, std::ostream* out)
{
    *out << s.name;
}

// `count` entries of class 3 code 1 with the options given.
std::string Entries(int count, const std::string& options)
{
    std::string text;
    // Ids run from 1 to count without gaps.
    for (int i = 1; i <= count; ++i)
        text += "entry " + std::to_string(i) + " 3 1 2" + options + "\n";
    return text;
}

class LogShapeTest : public EventLogTest, public ::testing::WithParamInterface<LogShape> {};

TEST_P(LogShapeTest, ReadingEnds)
{
    UseLog(GetParam().entries);
    Facade().readXevLog();
    EXPECT_EQ(Facade().xevRecordCount(), GetParam().records);
}

// An entry of length 0 still counts as 28 bytes, otherwise the 1200 such entries would never reach
// the limit. In IdsWrap the id after 0xffffffff would be 0, and reading stops there instead of
// starting over. In SizeReached the first entry brings the total to 20000 and the second to 40000,
// past 31500, so the third is not read.
INSTANTIATE_TEST_SUITE_P(
    Logs, LogShapeTest,
    ::testing::Values(LogShape{"Empty", "", 0},
                      LogShape{"ZeroLengthEntryGoesOn", "entry 1 3 1 2 length 0\nentry 2 3 1 2\n", 2},
                      LogShape{"IdsWrap", "entry 7 3 1 2 length 0\nentry 0xffffffff 3 1 2 length 0\n", 2},
                      // 31500 bytes hold at most 1125 of the smallest entries, 28 bytes each.
                      LogShape{"ZeroLengthEntriesWithoutEnd", Entries(1200, " length 0"), 1125},
                      LogShape{"EntriesWithoutFieldsFillTheSize", Entries(1200, ""), 1125},
                      LogShape{"SizeReached", "entry 1 3 1 2 length 20000\nentry 2 3 1 2 length 20000\nentry 3 3 1 2\n",
                               2}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EventLogTest, AFailedFirstReadEmptiesTheList)
{
    auto machine = UseLog("entry 1 3 1 2\nentry 2 3 1 2\n");
    Facade().readXevLog();
    ASSERT_EQ(Facade().xevRecordCount(), 2u);
    // Makes the simulated read fail although the device opens. The list is emptied in that case,
    // whereas a device that cannot be opened leaves it as it was.
    machine->health.eventLog.failures["read"] = 0x87;
    Facade().readXevLog();
    EXPECT_EQ(Facade().xevRecordCount(), 0u);
}

std::time_t March5At1407()
{
    // Months count from 0, so 2 is March, and tm_isdst = -1 leaves daylight saving to mktime. As
    // this is local time, the expected stamps hold in any time zone. The seconds do not appear in
    // them.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 33;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

TEST_F(EventLogTest, AppendsCutLongTextsAndStampBothTimes)
{
    auto machine = UseLog("");
    // The clock stays replaced beyond this test unless it is reset, which is why it is set back to
    // null below.
    SetXevClock(March5At1407);
    struct Case {
        std::size_t length;
        std::size_t kept;
    };
    uint32_t id = 0;
    // A text of up to 193 characters is kept whole, and a longer one is cut to 192, so 194 ends up
    // shorter than 193. The entry's length is the kept text plus 30: 193 gives 223, 300 gives 222.
    for (Case c : {Case{0, 0}, Case{193, 193}, Case{194, 192}, Case{300, 192}}) {
        Facade().appendXevRecord(33, 2, std::string(c.length, 'n'), 2);
        // The log starts empty, so the appended entries get the ids 1 to 4 in the order of the
        // loop.
        const SimEventEntry& e = machine->health.eventLog.entries.at(++id);
        EXPECT_EQ(e.length, static_cast<int>(c.kept + 30)) << c.length;
        EXPECT_EQ(std::string(e.data.begin(), e.data.end()).find('\0'), c.kept) << c.length;
        EXPECT_EQ(e.classNumber, 33);
        EXPECT_EQ(e.code, 2);
        EXPECT_EQ(e.severity, 2);
        EXPECT_EQ(e.count, 1u);
        // The year takes two bytes, 2026 as 20 and 26, followed by month, day, hour and minute.
        EXPECT_EQ(e.first, (std::array<uint8_t, 6>{20, 26, 3, 5, 14, 7}));
        EXPECT_EQ(e.last, e.first);
    }
    SetXevClock(nullptr);
    Facade().readXevLog();
    ASSERT_EQ(Facade().xevRecordCount(), 4u);
    EXPECT_EQ(TypeName(Facade().getXevRecord(0)), "Note");
    EXPECT_EQ(Field(Facade().getXevRecord(1), "Text"), std::string(193, 'n'));
}

TEST_F(EventLogTest, CountsAndSeveritiesAddressEntriesByTheirOwnIds)
{
    auto machine = UseLog("entry 5 3 1 9 count 1\nentry 9 3 1 9 count 4\nentry 12 3 1 2\n");
    SetXevClock(March5At1407);
    Facade().readXevLog();
    // The count is addressed by entry id, the severity in the next call by position in the list
    // just read. Ids 5, 9 and 12 are chosen so that no position equals an id.
    Facade().incrementXevRecordCount(5);
    Facade().changeSeverity(0, 15);
    auto& entries = machine->health.eventLog.entries;
    EXPECT_EQ(entries.at(5).count, 2u);
    EXPECT_EQ(entries.at(5).severity, 15) << "position 0 and id 5 are one entry";
    EXPECT_EQ(entries.at(5).last, (std::array<uint8_t, 6>{20, 26, 3, 5, 14, 7}));
    Facade().changeSeverity(1, 6);
    EXPECT_EQ(entries.at(9).severity, 6) << "position 1 is the entry with id 9, not id 6";
    EXPECT_EQ(entries.at(9).count, 4u);
    Facade().changeSeverity(2, 15);
    EXPECT_EQ(entries.at(12).severity, 2) << "Info keeps its severity";
    // A read for 6 would be answered with entry 9, so the id that comes back has to be compared
    // before anything is rewritten.
    Facade().incrementXevRecordCount(6);
    EXPECT_EQ(entries.at(9).count, 4u) << "no entry 6: the following one is left alone";
    Facade().changeSeverity(3, 15);  // no such position: nothing is sent
    // The three are the count of entry 5 and the severities at positions 0 and 1. The Info entry,
    // the missing id and the missing position cause no rewrite.
    EXPECT_EQ(Journal("health-event-log rewrite").size(), 3u);
    SetXevClock(nullptr);
}

TEST_F(EventLogTest, ASeverityIsChangedByPositionWithoutTheLogReadBefore)
{
    auto machine = UseLog("entry 5 3 1 9\nentry 9 3 1 9\nentry 12 3 1 9\n");
    auto& entries = machine->health.eventLog.entries;
    // Positions are counted on the device here, since the facade's list is empty. 3 lies just past
    // the end and -1 before the start; both must change nothing.
    const struct {
        int position;
        std::uint32_t changed;  // 0: none
    } cases[] = {{0, 5}, {1, 9}, {2, 12}, {3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        // Each round starts from the same severity, so a change left over from the previous one
        // cannot hide a wrong result.
        for (auto& [id, entry] : entries)
            entry.severity = 9;
        dvmXevChangeSeverity(c.position, 6);
        for (const auto& [id, entry] : entries)
            EXPECT_EQ(entry.severity, id == c.changed ? 6 : 9) << "position " << c.position << ", entry " << id;
    }
    EXPECT_EQ(Journal("health-event-log rewrite").size(), 3u);
    EXPECT_EQ(Facade().xevRecordCount(), 0u) << "the log itself was not read";
}

TEST_F(EventLogTest, FreeFunctionsAppendClearAndReachTheFacade)
{
    auto machine = UseLog("entry 1 3 1 9\n");
    dvmXevAppendNote("serviced");
    // Outcome 1 is stored with severity 15, while 0 and 2 are both stored with 2. The first
    // argument becomes the code within class 15.
    for (int outcome : {1, 0, 2})
        dvmXevAppendDiagsRecord(17, "disk", outcome);
    auto& entries = machine->health.eventLog.entries;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries.at(2).classNumber, 33);
    EXPECT_EQ(entries.at(2).severity, 2);
    EXPECT_EQ(entries.at(3).classNumber, 15);
    EXPECT_EQ(entries.at(3).code, 17);
    EXPECT_EQ(entries.at(3).severity, 15);
    EXPECT_EQ(entries.at(4).severity, 2);
    EXPECT_EQ(entries.at(5).severity, 2);
    dvmXevIncrementCount(1);
    EXPECT_EQ(entries.at(1).count, 2u);
    dvmXevClear();
    EXPECT_TRUE(entries.empty());
    setXevFlag(true);
    EXPECT_TRUE(getXevFlag());
}

TEST_F(EventLogTest, FailuresAreLoggedAndNothingIsLeftHalfDone)
{
    // The log is full with its single entry, so the append fails, and clearing fails with the
    // given error. Both calls return without throwing, and the old entry remains.
    auto machine = UseLog("capacity 1\nentry 1 3 1 9\nfail clear 0x87\n");
    std::string log = CaptureHealthLog([&] {
        Facade().appendXevRecord(15, 1, "full", 2);
        dvmXevClear();
    });
    EXPECT_EQ(log.find("ioctl failed\n") != std::string::npos, true) << log;
    EXPECT_EQ(machine->health.eventLog.entries.size(), 1u);
    EXPECT_EQ(Journal("health-event-log append"), std::vector<std::string>{"health-event-log append 0x0 full"});
}

TEST_F(EventLogTest, WithoutTheDriverAppendAndClearSayWhy)
{
    UseMachine("", "health-driver absent\n");
    std::string log = CaptureHealthLog([] {
        // Append and clear each say in the log that the driver is missing. The read comes last to
        // show that it does not build the catalogue either.
        HealthFacadeImpl()->appendXevRecord(33, 2, "x", 2);
        dvmXevClear();
        HealthFacadeImpl()->readXevLog();
    });
    EXPECT_NE(log.find("appendXevRecord - Health driver is not available"), std::string::npos) << log;
    EXPECT_NE(log.find("dvmXevClear - Health driver is not available, unable to clear Xev\n"), std::string::npos);
    EXPECT_EQ(HealthFacadeImpl()->defaultRecordType(), nullptr) << "an unavailable driver builds no catalogue";
}

TEST_F(EventLogTest, AvailableButNoDeviceOpens)
{
    auto machine = UseLog("entry 1 3 1 9\n");
    // Availability is established while the device is still there. The calls below therefore get
    // past that check and fail at opening, which gives other messages than an absent driver does.
    ASSERT_TRUE(dvmIsHealthAvailable());
    Facade().readXevLog();
    machine->health.present = false;
    std::string log = CaptureHealthLog([&] {
        dvmXevClear();
        Facade().appendXevRecord(33, 2, "x", 2);
        Facade().changeSeverity(0, 9);
        Facade().readXevLog();
    });
    std::size_t said = 0;
    const std::string line = "couldn't open /dev/cevt\n";
    // Counts how often the line occurs, going on one character after each hit. Two of the four
    // calls produce it; changeSeverity has a message of its own, checked below.
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++said;
    EXPECT_EQ(said, 2u) << log;
    EXPECT_NE(log.find("HealthDriverFacadeImpl::changeSeverity unable to open device, exiting \n"), std::string::npos);
    EXPECT_EQ(Facade().xevRecordCount(), 1u) << "no device: the last reading stays";
    EXPECT_EQ(machine->health.eventLog.entries.size(), 1u);
}

}  // namespace
