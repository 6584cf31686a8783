/*
 * Checks how the library decides whether a health driver is available, and what its facade answers
 * with and without one. The simulated machine has to be in place before the first call of
 * dvmIsHealthAvailable or of the facade, because the first answer is kept for the rest of the
 * test. The tests check the returned values and also the machine's journal, which shows how many
 * devices were opened and which requests were made. The last test runs against the real Linux
 * machine, in a process of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/health/healthgateway.h"
#include "common/health/windowshealthdriverfacadeimpl.h"
#include "common/hwaccess/datarepository.h"
#include "healthmachine.h"
#include "support/freshprocess.h"

namespace {

// Bytes 0 and 3 hold different numbers, so a count of 2 or 5 tells which byte the driver version
// selected.
const char kFanTable[] = "table 351 0 0 02 00 00 05";  // 2 by the chassis, maximum id 5

// The key is the machine id that UseMachine writes into the SMBIOS table, so the two have to
// change together.
std::string Sysconf(const std::string& supported)
{
    return "<SYSCONF><SYSTEM key=\"A2B3\"><APPARATUS name=\"HealthController\" type=\"Health\" supported=\"" +
           supported + "\"/></SYSTEM></SYSCONF>";
}

// Compares whole journal lines, so an open logged with a different ending is not counted.
std::size_t Opens(const std::vector<std::string>& journal)
{
    return static_cast<std::size_t>(std::count(journal.begin(), journal.end(), "open /dev/TkrHlth ok"));
}

struct AvailabilityCase {
    const char* name;
    const char* sysconf;     // null: no sysconf.xml
    const char* diagconfig;  // null: no diagconfig.xml
    bool machineId;
    bool driver;
    bool available;
};

void PrintTo(const AvailabilityCase& c, std::ostream* out)
{
    *out << c.name;
}

class AvailabilityTest : public HealthTest, public ::testing::WithParamInterface<AvailabilityCase> {};

TEST_P(AvailabilityTest, ThreeTestsInOrderThenADeviceOpens)
{
    const AvailabilityCase& c = GetParam();
    if (c.sysconf != nullptr)
        WriteFile("sysconf.xml", c.sysconf);
    if (c.diagconfig != nullptr)
        WriteFile("diagconfig.xml", c.diagconfig);
    // The driver is taken away by the extra line after the block, not by the empty block. A
    // machine without an id gets no such line, so the table pairs machineId false only with driver
    // true.
    std::string block = c.driver ? "version 3 4 0" : "";
    if (c.machineId)
        UseMachine(block, c.driver ? "" : "health-driver absent\n");
    else
        UseMachineWithoutId(block);
    std::string log = CaptureHealthLog([&] { EXPECT_EQ(dvmIsHealthAvailable(), c.available); });
    EXPECT_NE(log.find(std::string("HealthDriverAvailable = ") + (c.available ? "1" : "0")), std::string::npos) << log;
    // Looks for a quoted zero in the diagconfig text: RunModeOff matches and RunModeOn does not. A
    // null pointer is replaced by an empty text first, because std::string cannot be built from
    // null.
    bool switchedOff = std::string(c.diagconfig ? c.diagconfig : "").find("\"0\"") != std::string::npos;
    // The run mode is asked first: switched off there, nothing else is touched.
    if (switchedOff) {
        // The null entry shows that the facade was not even created, and the empty journal that no
        // open was logged.
        EXPECT_EQ(GetDataRepository()->Get("healthDriverFacade"), nullptr);
        EXPECT_TRUE(Journal("open /dev/TkrHlth").empty());
    }
}

// A sysconf.xml that lacks the apparatus entry or breaks off in the middle leaves the driver
// available. The names become part of the test names, so they have to be unique and free of blanks
// and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, AvailabilityTest,
    ::testing::Values(
        AvailabilityCase{"Plain", nullptr, nullptr, true, true, true},
        AvailabilityCase{"SysconfWithoutApparatus", "<SYSCONF><SYSTEM key=\"A2B3\"/></SYSCONF>", nullptr, true, true,
                         true},
        AvailabilityCase{"SysconfNotXml", "<SYSCONF><SYSTEM", nullptr, true, true, true},
        AvailabilityCase{"RunModeOff", nullptr, "<diagconfig><vm healthDriver=\"0\"/></diagconfig>", true, true, false},
        AvailabilityCase{"RunModeOn", nullptr, "<diagconfig><vm healthDriver=\"1\"/></diagconfig>", true, true, true},
        AvailabilityCase{"MachineIdUnknown", nullptr, nullptr, false, true, false},
        AvailabilityCase{"NoDriver", nullptr, nullptr, true, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

// The two sysconf cases need their value in the text: "no" and "No".
struct SupportedCase {
    const char* name;
    const char* value;
    bool available;
};

class SupportedValueTest : public HealthTest, public ::testing::WithParamInterface<SupportedCase> {};

TEST_P(SupportedValueTest, OnlyLowerCaseNoSwitchesTheDriverOff)
{
    WriteFile("sysconf.xml", Sysconf(GetParam().value));
    UseMachine("version 3 4 0");
    EXPECT_EQ(dvmIsHealthAvailable(), GetParam().available);
}

// Only the exact text "no" gives false; "No", "NO" and "yes" leave the driver available.
INSTANTIATE_TEST_SUITE_P(Values, SupportedValueTest,
                         ::testing::Values(SupportedCase{"no", "no", false}, SupportedCase{"CapitalNo", "No", true},
                                           SupportedCase{"NO", "NO", true}, SupportedCase{"yes", "yes", true},
                                           SupportedCase{"Empty", "", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HealthTest, TheAnswerIsComputedOnceAndLoggedAtEveryCall)
{
    UseMachine("version 3 4 0");
    EXPECT_TRUE(dvmIsHealthAvailable());
    std::size_t opens = Opens(Journal());
    EXPECT_EQ(opens, 1u);
    // Had the second call read this file, its answer would be false, as SupportedValueTest shows
    // for the same text.
    WriteFile("sysconf.xml", Sysconf("no"));  // not read again
    std::string log = CaptureHealthLog([] { EXPECT_TRUE(dvmIsHealthAvailable()); });
    // Compares the entire captured text, so the repeated call may log this one line and nothing
    // else.
    EXPECT_EQ(log, "dvmIsHealthAvailable: HealthDriverAvailable = 1\n");
    EXPECT_EQ(Opens(Journal()), opens) << "a second call opens nothing";
}

TEST_F(HealthTest, AFalseAnswerStaysFalseWhenTheDriverAppearsLater)
{
    UseMachine("", "health-driver absent\n");
    EXPECT_FALSE(dvmIsHealthAvailable());
    // Replaces the machine and empties the journal, but the first-use state belongs to the fixture
    // and outlives the machine, so the false answer stays.
    UseMachine("version 3 4 0");
    EXPECT_FALSE(dvmIsHealthAvailable());
    EXPECT_EQ(HealthFacadeImpl()->fanSlotCount(), 0u);
    EXPECT_TRUE(Journal("open /dev/TkrHlth").empty());
}

struct VersionCase {
    const char* name;
    const char* version;  // the block's line; empty: the version request is refused
    uint32_t fans;
};

void PrintTo(const VersionCase& c, std::ostream* out)
{
    *out << c.name;
}

class FanCountTest : public HealthTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(FanCountTest, DriversFrom34OnCountFromByteThree)
{
    // An empty version text is recognised by its first character being the terminator. The extra
    // line then makes the version request fail, and the count comes from byte 0, which is 2.
    std::string extra = *GetParam().version == 0 ? "refuse health-driver 0x720c8 5\n" : "";
    UseMachine(std::string(GetParam().version) + "\n" + kFanTable, extra);
    EXPECT_EQ(HealthFacadeImpl()->fanSlotCount(), GetParam().fans);
    EXPECT_EQ(HealthFacadeImpl()->fanSlotCount(), GetParam().fans);
    EXPECT_EQ(Journal("health-version").size(), *GetParam().version == 0 ? 0u : 1u) << "asked once per process";
}

// The cases lie on both sides of 3.4. Version 2.9 has a minor number above 4 and still gives 2,
// while 4.0 has one below 4 and still gives 5, so the major number has to decide before the minor
// one.
INSTANTIATE_TEST_SUITE_P(Versions, FanCountTest,
                         ::testing::Values(VersionCase{"V33", "version 3 3 9", 2},
                                           VersionCase{"V34", "version 3 4 0", 5},
                                           VersionCase{"V40", "version 4 0 0", 5},
                                           VersionCase{"V29", "version 2 9 0", 2}, VersionCase{"QueryFails", "", 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(HealthTest, CountsAndPowerStatusFromTheirTables)
{
    // The power count is byte 0 of table 151, which is 3, and not the 7 at byte 4; table 251
    // starts with 0x0b, which is 11. For table 159 the next number is the slot, and the status
    // word is bytes 1 and 2 in little-endian order: 00 03 80 gives 0x8003.
    UseMachine(
        "version 4 0 0\n"
        "table 151 0 0 03 00 00 00 07\n"
        "table 251 0 0 0b 00 00\n"
        "table 159 1 0 00 01 00\n"
        "table 159 2 0 00 02 00\n"
        "table 159 3 0 00 03 80\n");
    HealthDriverFacadeImpl* facade = HealthFacadeImpl();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->powerSlotCount(), 3u);
    EXPECT_EQ(facade->tempCount(), 11u);
    EXPECT_TRUE(facade->powerSlotStatus(1)) << "status word 0x0001";
    EXPECT_FALSE(facade->powerSlotStatus(2)) << "status word 0x0002";
    EXPECT_TRUE(facade->powerSlotStatus(3)) << "status word 0x8003";
    EXPECT_FALSE(facade->powerSlotStatus(4)) << "no table for slot 4: the driver refuses";
    EXPECT_EQ(facade->fanSlotCount(), 0u) << "no fan table";
    // Every request opened a device of its own, besides the availability test's.
    EXPECT_EQ(Opens(Journal()), Journal("health-table").size() + 1);
}

TEST_F(HealthTest, WithoutTheDriverNothingIsAskedAndCountsAreZero)
{
    UseMachine("", "health-driver absent\n");
    // The facade exists without a driver too, so callers get zeros and false instead of a null
    // pointer.
    auto* facade = dynamic_cast<HealthDriverFacadeImpl*>(getHealthDriverFacade());
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(facade->fanSlotCount(), 0u);
    EXPECT_EQ(facade->tempCount(), 0u);
    EXPECT_EQ(facade->powerSlotCount(), 0u);
    EXPECT_FALSE(facade->powerSlotStatus(1));
    EXPECT_TRUE(Journal("health-").empty());
}

// A host's own repository, as a host supplies it.
DataRepository& HostRepository()
{
    // Static storage gives the provider, a lambda without captures, the same object at each call.
    // It also means that an entry outlives the test unless it is erased.
    static DataRepository repository;
    return repository;
}

TEST_F(HealthTest, TheFacadeLivesInTheHostsRepositoryWhenItHasOne)
{
    UseMachine("version 3 4 0");
    RegisterRepositoryProvider([] { return &HostRepository(); });
    HealthDriverFacade* facade = getHealthDriverFacade();
    ASSERT_NE(facade, nullptr);
    EXPECT_EQ(HostRepository().Get("healthDriverFacade"), facade);
    EXPECT_EQ(getHealthDriverFacade(), facade);
    EXPECT_NE(dynamic_cast<WindowsHealthDriverFacadeImpl*>(facade), nullptr);
    // Without a provider the library's own repository is used again. It holds no facade yet, so
    // the next request makes a second one beside the host's.
    RegisterRepositoryProvider(nullptr);
    EXPECT_EQ(GetDataRepository()->Get("healthDriverFacade"), nullptr) << "the library's own holds none";
    HealthDriverFacade* own = getHealthDriverFacade();
    EXPECT_NE(own, facade);
    EXPECT_EQ(GetDataRepository()->Get("healthDriverFacade"), own);
    RegisterRepositoryProvider([]() -> DataRepository* { return nullptr; });
    EXPECT_EQ(getHealthDriverFacade(), nullptr) << "no repository, no facade";
    RegisterRepositoryProvider(nullptr);
    // The host's repository ends with the host, which then owns what it holds.
    HostRepository().Erase("healthDriverFacade");
    // Erasing took out only the entry, so the pointer kept from the first request is still valid
    // here. The entry goes first because the static repository would otherwise keep naming a
    // deleted facade.
    delete facade;
}

TEST_F(HealthTest, TheFacadesMutexIsItsOwn)
{
    UseMachine("version 3 4 0");
    HealthDriverFacade* facade = getHealthDriverFacade();
    // Equal addresses show that getMutex hands back one object and not a new one at each call.
    EXPECT_EQ(&facade->getMutex(), &facade->getMutex());
    EXPECT_TRUE(facade->getMutex().Lock(0));
    facade->getMutex().Unlock();
}

}  // namespace

namespace {

// This machine, as Linux runs it: there is no health driver.
TEST(RealMachineTest, WithoutAHealthDriverEverythingAnswersItsFailureValue)
{
    if (std::getenv("JEXADIAGS_MACHINE") != nullptr)
        GTEST_SKIP() << "a simulated machine is selected";
    // The kernel driver opens once per process, and this one may have opened it on a
    // test's machine.
    InFreshProcess([] {
        // HealthTest keeps the same helper as a member; this test has no fixture, so it holds one
        // itself until the body ends.
        const FirstUseState firstUse;
        EXPECT_FALSE(dvmIsHealthAvailable());
        HealthDriverFacadeImpl* facade = HealthFacadeImpl();
        ASSERT_NE(facade, nullptr);
        EXPECT_EQ(facade->fanSlotCount(), 0u);
        EXPECT_EQ(facade->tempCount(), 0u);
        EXPECT_FALSE(facade->powerSlotStatus(1));
        // Reading the log without a driver has to return normally and leave no records behind.
        facade->readXevLog();
        EXPECT_EQ(facade->xevRecordCount(), 0u);
        // With zero fan slots even index 0 is out of range, and the accessor throws instead of
        // returning something empty.
        EXPECT_THROW(facade->getFanSlot(0), std::out_of_range);
    });
}

}  // namespace
