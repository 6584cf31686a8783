/*
 * Checks the kernel driver wrapper against a recorded machine, which plays the device and keeps a
 * list of opens and requests. The driver is opened at most once per process, so the tests that
 * count opens run in a fresh process. The others look at what one request sends, returns and logs.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "common/hwaccess/driver.h"
#include "interfaces/driverrequests.h"
#include "recordedmachine.h"

namespace {

int Count(const std::vector<std::string>& items, const std::string& item)
{
    return static_cast<int>(std::count(items.begin(), items.end(), item));
}

TEST(KernelDriverTest, WithoutTheDriverOneOpenIsTriedAndEveryRequestAnswersOne)
{
    InFreshProcess([] {
        RecordedMachine backend;
        backend.UseMachine(DescribedMachine("kernel-driver absent\n"));
        PciConfigDwordBlock block;
        std::string first = CaptureLog([&] {
            EXPECT_EQ(PmrDeviceIoControl(IOCTL_READ_PCI_CONFIG, block.data(), 8, block.data(), 8, nullptr), 1u);
        });
        // The first call really tries to open the device, so the log carries the system's error 2.
        EXPECT_NE(first.find("Unable to open or find jexadvmkd driver.  GetLastError returned 2\n"), std::string::npos)
            << first;
        std::string later = CaptureLog([&] {
            EXPECT_EQ(PmrDeviceIoControl(IOCTL_READ_PCI_CONFIG, block.data(), 8, block.data(), 8, nullptr), 1u);
            EXPECT_EQ(InitializePhysicalHardware(), 1u);
            EXPECT_FALSE(dvmIsDriverAvailable());
        });
        // Later calls reuse the failed outcome without touching the device, so there is no new
        // system error and the log says 0.
        EXPECT_NE(later.find("GetLastError returned 0\n"), std::string::npos) << later;
        // Four calls needed the driver, yet only the first one tried to open it.
        EXPECT_EQ(Count(backend.Opens(), kKernelDriverDevice), 1);
        EXPECT_TRUE(backend.Requests().empty());
    });
}

TEST(KernelDriverTest, TwoThreadsAskingAtOnceShareOneOpen)
{
    InFreshProcess([] {
        RecordedMachine backend;
        backend.UseMachine(DescribedMachine(""));
        bool a = false, b = false;
        std::thread first([&] { a = dvmIsDriverAvailable(); });
        std::thread second([&] { b = OpenKernelDriverOnce() == 0; });
        // Both threads must be joined before a and b are read, as they write them without a lock.
        first.join();
        second.join();
        EXPECT_TRUE(a);
        EXPECT_TRUE(b);
        EXPECT_EQ(Count(backend.Opens(), kKernelDriverDevice), 1);
    });
}

TEST(KernelDriverTest, ARefusedRequestAnswersTheSystemErrorAndLogsIt)
{
    RecordedMachine backend;
    backend.UseMachine(DescribedMachine("refuse kernel-driver 0x220008 5\n"));
    PciConfigDwordBlock block;
    // Starts at a value no reply gives, so the zero below shows that a refused request resets the
    // byte count.
    uint32_t returned = 77;
    std::string log = CaptureLog(
        [&] { EXPECT_EQ(PmrDeviceIoControl(IOCTL_READ_PCI_CONFIG, block.data(), 8, block.data(), 8, &returned), 5u); });
    EXPECT_EQ(returned, 0u);
    EXPECT_EQ(LastDriverError(), 5u);
    EXPECT_NE(log.find("driver: PmrDeviceIoControl(): DeviceIoControl failed.  GetLastError() = 5\n"),
              std::string::npos)
        << log;
}

TEST(KernelDriverTest, PaeQueryPassesTheCallersBufferBothWays)
{
    RecordedMachine backend;
    backend.UseMachine(DescribedMachine(""));
    // Drops whatever was recorded before, so that the count of one covers GetPaeEnabled alone.
    backend.ClearRequests();
    std::vector<uint8_t> buffer(kPaeBufferSize, 0x42);
    EXPECT_EQ(GetPaeEnabled(buffer.data()), 0u);
    std::vector<RecordedRequest> requests = backend.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].code, 0xCDD0u);
    EXPECT_EQ(requests[0].input.size(), 537288u);
    EXPECT_EQ(requests[0].outputSize, 537288u);
    // The last byte, at 537288 - 1, still holds the fill value after the call, so the whole buffer
    // made the trip.
    EXPECT_EQ(buffer[537287], 0x42);
}

TEST(KernelDriverTest, ServiceRoutinesLogTheMissingServiceManager)
{
    struct Case {
        std::function<void()> call;
        int line;
    };
    // Each routine logs its own line number, and the log is compared as a whole, so these numbers
    // are part of the expected text and nothing else may be logged.
    const Case cases[] = {
        {[] { EXPECT_FALSE(IsDriverInstalled("jexadvmkd")); }, 547},
        {[] { InstallDriver("jexadvmkd", "Hardware access"); }, 289},
        {[] { RemoveDriver("jexadvmkd"); }, 407},
    };
    for (const Case& c : cases) {
        std::string log = CaptureLog(c.call);
        EXPECT_EQ(log, "OpenSCManager failed (driver, Line " + std::to_string(c.line) + ")\nError " +
                           std::to_string(ENOSYS) + "(Function not implemented)\n\n\n");
    }
}

}  // namespace
