/*
 * Drives the fan, power, temperature and memory objects through the facade against a simulated
 * driver whose table replies are written as script text. A test calls UseMachine with its script,
 * asks the facade for an object, which normally refreshes it from the tables, and then checks
 * properties, state operations, the log, the journal of driver calls or the recorded sleeps. Where
 * a script repeats a table line, the replies are given out in turn, so their order matters. The
 * temperature suite instead fills the fields directly and tests the arithmetic alone.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/health/healthgateway.h"
#include "common/health/model/metadata.h"
#include "common/health/objects/fanslot.h"
#include "common/health/objects/healthobjecttypes.h"
#include "common/health/objects/powerslot.h"
#include "common/health/objects/resilientmemory.h"
#include "common/health/objects/temp.h"
#include "drain.h"
#include "healthmachine.h"

namespace {

// A * matches any id or index. The second byte of the table 7000 reply says whether the driver is
// ready: the tests of a driver still initialising use 01 00 instead.
const char kReady[] = "version 4 0 0\ntable 7000 * * 01 01\n";

// A common device information reply: device state and location designator.
std::string Common(int type, int id, unsigned state, unsigned location = 0)
{
    char line[160];
    // State fills bytes 1 and 2, location bytes 7 and 8, low byte first, so 0x0125 becomes 25 01.
    // Both must fit 16 bits, since the high part is not masked and would print more than two
    // digits. The fixed 07 is what the fan test reads back as ID.
    std::snprintf(line, sizeof line, "table %d %d * 01 %02x %02x 00 00 07 00 %02x %02x 00 00 00 00\n", type, id,
                  state & 0xff, state >> 8, location & 0xff, location >> 8);
    return line;
}

std::vector<std::string> Names(Enumeration<PropertyData*> e)
{
    std::vector<std::string> names;
    for (PropertyData* p : Drain(e))
        names.push_back(p->getPropertyMetaData()->getName());
    return names;
}

class ObjectsTest : public HealthTest {
protected:
    HealthDriverFacadeImpl& Facade() { return *HealthFacadeImpl(); }
};

TEST_F(ObjectsTest, FanAndPowerStateBitsAndTheLocationDesignator)
{
    // In the 353 record byte 6 is the speed, 2 for "High", and byte 8 is the fan speed, 0x37 = 55.
    // State 0x0005 has bits 0 and 2 set and bit 1 clear. Both power slots share one 156 record but
    // get different states from table 162.
    UseMachine(std::string(kReady) + "table 351 0 0 01 00 00 01\ntable 151 0 0 02 00 00 00 02\n" +
               "table 353 1 * 01 00 00 00 00 00 02 00 37 00 00\n" + Common(356, 1, 0x0005, 0x0125) +
               "table 156 * * 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09\n" + Common(162, 1, 0x0005) +
               Common(162, 2, 0x0002));
    FanSlot* fan = Facade().getFanSlot(0);
    EXPECT_EQ(fan->stateBit2(), 1);
    EXPECT_FALSE(fan->stateBit1());
    EXPECT_TRUE(fan->stateBit0());
    EXPECT_EQ(fan->speed(), 2);
    EXPECT_EQ(fan->getProperty("Speed")->getData()->toString(), "High");
    EXPECT_EQ(fan->getProperty("Fan Speed")->getData()->toString(), "55");
    EXPECT_EQ(fan->getProperty("ID")->getData()->toString(), "7");
    EXPECT_EQ(fan->getProperty("Severity"), nullptr);
    // The parts are compared as sets below, because the order of addresses within a part can
    // differ from run to run.
    std::vector<std::string> names = Names(fan->getProperties());
    ASSERT_EQ(names.size(), 5u);
    // Common first, then the fan's own; each part in its descriptions' address order.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 3),
              (std::set<std::string>{"Device State", "ID", "Location Designator"}));
    EXPECT_EQ(std::set<std::string>(names.begin() + 3, names.end()), (std::set<std::string>{"Fan Speed", "Speed"}));
    // 0x0125 comes back as 5: the result drops the upper bits, while the log line shows the whole
    // value in hexadecimal.
    std::string log = CaptureHealthLog([&] { EXPECT_EQ(fan->locationDesignator(), 5); });
    EXPECT_EQ(log, "LOCATIONDESIGNATOR=125\n");
    EXPECT_EQ(fan->locationDesignatorText(), nullptr);
    EXPECT_TRUE(fan->lastRefreshComplete());

    PowerSlot* first = Facade().getPowerSlot(0);
    EXPECT_EQ(first->stateBit0(), 1);
    EXPECT_TRUE(first->isStateBit1Clear());
    EXPECT_TRUE(first->stateBit2());
    EXPECT_EQ(first->getProperty("Present")->getData()->toString(), "Yes");
    EXPECT_EQ(first->getProperty("Severity")->getData()->toString(), "Caution");
    EXPECT_EQ(first->getProperty("Device State"), nullptr) << "common fields only through the state operations";
    PowerSlot* second = Facade().getPowerSlot(1);
    EXPECT_FALSE(second->isStateBit1Clear()) << "state 0x0002";
    EXPECT_NE(first->getMetaData(), second->getMetaData()) << "each power slot has its own description";
}

// One start sequence: the number of busy replies, then the exact sleeps and the number of table
// 356 reads expected from it.
struct PassCase {
    const char* name;
    int inProgressPasses;  // passes whose reply shows the IPMI initialisation running
    std::vector<int> sleeps;
    std::size_t commonReads;
};

// GoogleTest finds this overload through the namespace of PassCase and prints the name instead of
// raw bytes.
void PrintTo(const PassCase& c, std::ostream* out)
{
    *out << c.name;
}

class PassTest : public ObjectsTest, public ::testing::WithParamInterface<PassCase> {};

TEST_P(PassTest, CommonInformationIsReadAgainWhileIpmiStarts)
{
    std::string replies;
    // Bit 0x40 marks initialisation in progress. The pass number in the low bits keeps the replies
    // apart: 0x40, 0x41, 0x42, 0x43.
    for (int i = 0; i < GetParam().inProgressPasses; ++i)
        replies += Common(356, 1, 0x0040 | unsigned(i));
    replies += Common(356, 1, 0x0001, 0x0003);
    UseMachine(std::string(kReady) + "table 351 0 0 01 00 00 01\ntable 353 1 * 01\n" + replies);
    FanSlot* fan = Facade().getFanSlot(0);
    EXPECT_EQ(Sleeps(), GetParam().sleeps);
    EXPECT_EQ(Journal("health-table 356").size(), GetParam().commonReads);
    // Reading stops after four passes. With four busy replies the last one read is 0x43, shown as
    // 67, and the ready reply queued behind them is not fetched.
    int last = GetParam().inProgressPasses < 4 ? 0x0001 : 0x0043;
    EXPECT_EQ(fan->getProperty("Device State")->getData()->toString(), std::to_string(last)) << "the last reply";
}

// A first reply that is ready costs no sleep. Otherwise there are three sleeps for each read: 6
// for two reads, 9 for three, 12 for four. The names become test names, so they must be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PassTest,
    ::testing::Values(PassCase{"Ready", 0, {}, 1}, PassCase{"Once", 1, {10000, 10000, 10000, 10000, 10000, 10000}, 2},
                      PassCase{"Twice", 2, {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000}, 3},
                      PassCase{"FourTimes",
                               4,
                               {10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000, 10000},
                               4}),
    [](const auto& param) { return std::string(param.param.name); });

struct TempCase {
    const char* name;
    int present, temperatureValid, temperature, thresholdValid, threshold, margin;
    bool temperatureOk, thresholdOk, over;
    int status;
    int temperatureOut, thresholdOut;  // -1: not written
};

void PrintTo(const TempCase& c, std::ostream* out)
{
    *out << c.name;
}

class TempTableTest : public ObjectsTest, public ::testing::WithParamInterface<TempCase> {};

TEST_P(TempTableTest, AnswersFromItsFields)
{
    const TempCase& c = GetParam();
    UseMachine(kReady);
    HealthObjectTypes types(Facade().registry());
    TempImpl temp(types);
    // Writes straight into the object's fields, so no sensor record is needed. The name must
    // belong to an integer property, as the result of the cast is used unchecked.
    auto set = [&](const char* name, int value) {
        dynamic_cast<IntegerData*>(temp.getProperty(name)->getData())->setValue(value);
    };
    set("Present", c.present);
    set("Temperature Valid", c.temperatureValid);
    set("Temperature", c.temperature);
    set("Threshold Valid", c.thresholdValid);
    set("Threshold", c.threshold);
    EXPECT_EQ(temp.isPresent(), c.present != 0);
    EXPECT_EQ(temp.isTemperatureValid(), c.temperatureOk);
    EXPECT_EQ(temp.isThresholdValid(), c.thresholdOk);
    EXPECT_EQ(temp.isOverThreshold(), c.over);
    // Start values that show whether temperatureStatus wrote an output; no case expects -1 as a
    // real reading.
    std::int32_t temperature = -1, threshold = -1;
    EXPECT_EQ(temp.temperatureStatus(c.margin, &temperature, &threshold), c.status);
    EXPECT_EQ(temperature, c.temperatureOut);
    EXPECT_EQ(threshold, c.thresholdOut);
}

// Status 2 needs a temperature above threshold minus margin: 80 - 5 = 75, so 76 gives 2 and 75
// gives 0; a margin of -5 moves the edge to 85. The cold reading 9 gives 3. Readings 0 and 255
// leave the threshold unwritten, and 255 also counts as invalid. Threshold Valid = 2 fails
// isThresholdValid() but still counts for the other answers. With the extreme margins a plain int
// subtraction would overflow.
INSTANTIATE_TEST_SUITE_P(
    Readings, TempTableTest,
    ::testing::Values(TempCase{"NoReading255", 1, 1, 255, 1, 80, 5, false, true, false, 0, 255, -1},
                      TempCase{"Zero", 1, 1, 0, 1, 80, 5, true, true, false, 0, 0, -1},
                      TempCase{"NearThreshold", 1, 1, 76, 1, 80, 5, true, true, false, 2, 76, 80},
                      TempCase{"BelowMargin", 1, 1, 75, 1, 80, 5, true, true, false, 0, 75, 80},
                      TempCase{"Cold", 1, 1, 9, 1, 80, 5, true, true, false, 3, 9, 80},
                      TempCase{"Over", 1, 1, 81, 1, 80, 5, true, true, true, 2, 81, 80},
                      TempCase{"AtThreshold", 1, 1, 80, 1, 80, 5, true, true, false, 2, 80, 80},
                      TempCase{"NegativeMargin85", 1, 1, 85, 1, 80, -5, true, true, true, 0, 85, 80},
                      TempCase{"NegativeMargin86", 1, 1, 86, 1, 80, -5, true, true, true, 2, 86, 80},
                      TempCase{"ThresholdValidTwo", 1, 1, 81, 2, 80, 5, true, false, true, 2, 81, 80},
                      // Margins whose difference with the threshold leaves 32 bits.
                      TempCase{"MostNegativeMargin", 1, 1, 85, 1, 80, std::numeric_limits<int>::min(), true, true, true,
                               0, 85, 80},
                      TempCase{"MostPositiveMarginBelowZero", 1, 1, 85, 1, -80, std::numeric_limits<int>::max(), true,
                               true, true, 2, 85, -80},
                      TempCase{"TemperatureInvalid", 0, 0, 50, 1, 80, 5, false, true, false, 0, -1, -1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ObjectsTest, SensorsReadTheirRecordsAndSetThresholds)
{
    // A 254 record starts with present, temperature valid, temperature, threshold valid and
    // threshold: 0x2d is 45, 0x50 is 80, 0x63 is 99. Sensor 2 is marked as not present.
    UseMachine(std::string(kReady) + "table 251 0 0 02\ntable 254 1 * 01 01 2d 01 50 00 00\n" +
               "table 254 2 * 00 01 63 01 46 00 00\n" + Common(256, 1, 0x0001, 0x1234) + Common(256, 2, 0x0000));
    Temp* first = Facade().getTemp(0);
    Temp* second = Facade().getTemp(1);
    EXPECT_TRUE(first->isPresent());
    EXPECT_EQ(first->getProperty("Temperature")->getData()->toString(), "45");
    EXPECT_EQ(first->locationDesignator(), 0x1234u) << "not masked";
    EXPECT_TRUE(first->stateBit0());
    EXPECT_FALSE(second->stateBit0());
    EXPECT_EQ(second->getProperty("Temperature")->getData()->toString(), "99");
    std::uint8_t temperature = 7, threshold = 7;
    // The argument picks the sensor, not the object. first takes sensor 2's record into its own
    // fields, yet returns false and leaves the outputs alone; the call for sensor 1 further down
    // brings 45 back.
    EXPECT_FALSE(first->readTemperature(2, &temperature, &threshold)) << "no data for sensor 2";
    EXPECT_EQ(temperature, 7) << "untouched";
    EXPECT_EQ(first->getProperty("Temperature")->getData()->toString(), "99") << "refreshed all the same";
    EXPECT_TRUE(first->readTemperature(1, &temperature, &threshold));
    EXPECT_EQ(temperature, 45);
    EXPECT_EQ(threshold, 80);
    // Sensors count from 1 here and from 0 in the driver, so 3 becomes 2. The limit is a single
    // byte: 300 = 0x12c goes out as 0x2c = 44, and the call succeeds because the driver answers
    // with that same 44.
    std::string log = CaptureHealthLog([&] { EXPECT_TRUE(first->setThreshold(3, 300)); });
    EXPECT_NE(log.find("threshold to set sensor 3 = 300\n"), std::string::npos) << log;
    EXPECT_NE(log.find("high limit for sensor 2+1 before call = 44\n"), std::string::npos) << log;
    EXPECT_EQ(Journal("health-threshold"),
              std::vector<std::string>{"health-threshold sensor 0x2 limit 0x2c valid 0x1 = limit 0x2c valid 0x1"});
    EXPECT_EQ(first->getProperty("Threshold")->getData()->toString(), "80") << "setting changes no value";
}

TEST_F(ObjectsTest, AThresholdTheDriverDoesNotEchoFails)
{
    // The same setThreshold(3, 300) succeeds in the test above. The threshold-limit line makes the
    // driver's answer differ from the limit sent, and that mismatch is the failure.
    UseMachine(std::string(kReady) + "threshold-limit 70\ntable 251 0 0 01\ntable 254 1 * 01 01 2d 01 50 00 00\n" +
               Common(256, 1, 0));
    std::string log = CaptureHealthLog([&] { EXPECT_FALSE(Facade().getTemp(0)->setThreshold(3, 300)); });
    EXPECT_NE(log.find("new threshold for sensor 3 failed\n"), std::string::npos) << log;
}

TEST_F(ObjectsTest, ListsGrowToTheCountAndBadIndicesThrow)
{
    // The count is 2 at the first request and 3 at the second, which must add one object to the
    // two present; adding three would make index 3 valid. Common replies exist for slots 2 and 3
    // alone, the ones requested here.
    UseMachine(
        "version 4 0 0\ntable 7000 * * 01 01\ntable 351 0 0 02 00 00 02\ntable 351 0 0 03 00 00 03\n"
        "table 353 * * 01\n" +
        Common(356, 2, 0) + Common(356, 3, 0));
    FanSlot* second = Facade().getFanSlot(1);
    EXPECT_EQ(Journal("health-table 356 index 0x2").size(), 1u) << "index 1 is slot id 2";
    FanSlot* third = Facade().getFanSlot(2);
    EXPECT_NE(second, third);
    EXPECT_EQ(Facade().getFanSlot(1), second) << "objects stay";
    EXPECT_THROW(Facade().getFanSlot(3), std::out_of_range) << "three objects, not five";
}

TEST_F(ObjectsTest, WithoutSlotsEveryIndexIsOutOfRange)
{
    // The script has no count tables, so the lists stay empty and even index 0 is refused.
    UseMachine(kReady);
    EXPECT_THROW(Facade().getFanSlot(0), std::out_of_range);
    EXPECT_THROW(Facade().getPowerSlot(0), std::out_of_range);
    EXPECT_THROW(Facade().getTemp(0), std::out_of_range);
}

TEST_F(ObjectsTest, SlotsWaitForTheDriverButSensorsDoNot)
{
    // Table 7000 answers 01 00. getFanSlot retries, gives up and still returns an object, one that
    // has not been refreshed.
    UseMachine(
        "version 4 0 0\ntable 7000 * * 01 00\ntable 351 0 0 01 00 00 01\ntable 251 0 0 01\n"
        "table 254 1 * 01 01 20 01 50 00 00\n" +
        Common(256, 1, 0) + "table 353 * * 01\n" + Common(356, 1, 1));
    std::string log = CaptureHealthLog([&] { Facade().getFanSlot(0); });
    EXPECT_NE(log.find("Health Driver is not yet initialized..Retrying.. \n"), std::string::npos);
    EXPECT_TRUE(Journal("health-table 356").empty()) << "not refreshed";
    EXPECT_FALSE(Facade().getFanSlot(0)->lastRefreshComplete());
    // Taken after the second getFanSlot call, which can sleep too, so the comparison below covers
    // getTemp alone.
    std::size_t sleeps = Sleeps().size();
    EXPECT_EQ(Facade().getTemp(0)->getProperty("Temperature")->getData()->toString(), "32");
    EXPECT_EQ(Sleeps().size(), sleeps) << "sensors do not wait";
}

TEST_F(ObjectsTest, ARefreshSkippedWhileTheDriverInitialisesIsNotComplete)
{
    auto machine = UseMachine(std::string(kReady) + "table 351 0 0 01 00 00 01\ntable 151 0 0 01\n" +
                              "table 353 1 * 01 00 00 00 00 00 02 00 37\n" + Common(356, 1, 0x0005) +
                              "table 156 1 * 01\n" + Common(162, 1, 0x0005));
    HealthDriverFacadeImpl& f = Facade();
    FanSlot* fan = f.getFanSlot(0);
    PowerSlot* power = f.getPowerSlot(0);
    ASSERT_TRUE(fan->lastRefreshComplete());
    ASSERT_TRUE(power->lastRefreshComplete());
    // This is the key that the * * line of kReady fills, so the ready reply is replaced in
    // mid-test. The next request returns the same objects but clears their flags.
    machine->health.tables[{7000, SimHealthDriver::kAny, SimHealthDriver::kAny}] = {{0x01, 0x00}};
    EXPECT_EQ(f.getFanSlot(0), fan);
    EXPECT_EQ(f.getPowerSlot(0), power);
    EXPECT_FALSE(fan->lastRefreshComplete());
    EXPECT_FALSE(power->lastRefreshComplete());
}

TEST_F(ObjectsTest, AFailedRefreshIsVisibleOnEveryObject)
{
    auto machine = UseMachine(std::string(kReady) + "table 351 0 0 01 00 00 01\ntable 151 0 0 01\ntable 251 0 0 01\n" +
                              "table 353 1 * 01 00 00 00 00 00 02 00 37\n" + Common(356, 1, 0x0005) +
                              "table 156 1 * 01\n" + Common(162, 1, 0x0005) + "table 254 1 * 01 01 2d 01 50\n" +
                              Common(256, 1, 0x0001) + "table 1700 0 0 02 00 00 00 01\n");
    HealthDriverFacadeImpl& f = Facade();
    FanSlot* fan = f.getFanSlot(0);
    PowerSlot* power = f.getPowerSlot(0);
    Temp* temp = f.getTemp(0);
    ResilientMemory* memory = f.getResilientMemory();
    for (RefreshOutcome* o : std::vector<RefreshOutcome*>{fan, power, temp, memory})
        EXPECT_TRUE(o->lastRefreshComplete());
    // The driver keeps its counts and its initialisation status but refuses the records.
    for (int type : {353, 356, 156, 162, 254, 256, 1700}) {
        // erase() returns the next position, because an erased iterator cannot be advanced. The
        // count tables 351, 151 and 251 stay in place; without them the getters below would throw
        // std::out_of_range before any refresh.
        for (auto it = machine->health.tables.begin(); it != machine->health.tables.end();)
            it = it->first.type == type ? machine->health.tables.erase(it) : std::next(it);
    }
    // Asking the facade again is what triggers the refused refresh. Reading a property does not
    // refresh, so this call has to come before the checks.
    EXPECT_EQ(f.getFanSlot(0), fan);
    EXPECT_EQ(fan->speed(), 0) << "a fan's refused read zeroes its fields";
    EXPECT_FALSE(fan->stateBit0());
    EXPECT_EQ(f.getPowerSlot(0), power);
    EXPECT_EQ(power->getProperty("Present")->getData()->toString(), "No");
    EXPECT_EQ(f.getTemp(0), temp);
    EXPECT_EQ(temp->getProperty("Temperature")->getData()->toString(), "45") << "a sensor keeps its values";
    EXPECT_EQ(f.getResilientMemory(), memory);
    EXPECT_EQ(memory->getProperty("Number of modules")->getData()->toString(), "2") << "kept";
    for (RefreshOutcome* o : std::vector<RefreshOutcome*>{fan, power, temp, memory})
        EXPECT_FALSE(o->lastRefreshComplete()) << "the caller can see the values are not fresh";
}

TEST_F(ObjectsTest, ResilientMemoryIsOneObjectRefreshedAtEveryRequest)
{
    // Builds 116 bytes: a 2 in the first four, zeros up to byte 95, a 1 at byte 96 that is read
    // back as the dual board setting, and sixteen 0xff bytes from 100 on.
    std::string record = "table 1700 0 0 02 00 00 00";
    for (int i = 4; i < 96; ++i)
        record += " 00";
    record += " 01 00 00 00";
    for (int i = 100; i < 116; ++i)
        record += " ff";
    UseMachine(std::string(kReady) + record);
    ResilientMemory* memory = Facade().getResilientMemory();
    EXPECT_EQ(Facade().getResilientMemory(), memory);
    // Two requests make two reads, so creating the object adds no read of its own.
    EXPECT_EQ(Journal("health-table 1700").size(), 2u);
    EXPECT_EQ(memory->getProperty("Number of modules")->getData()->toString(), "2");
    EXPECT_EQ(memory->getProperty("Configured for dual board mirrored")->getData()->toString(), "1");
    EXPECT_EQ(memory->getProperty("Configured RIV rate")->getData()->toString(), "0");
    EXPECT_EQ(Drain(memory->getProperties()).size(), 25u) << "bytes 100 to 115 are no field";
}

}  // namespace
