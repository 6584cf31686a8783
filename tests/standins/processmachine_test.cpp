#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "interfaces/driverrequests.h"
#include "machinefixture.h"
#include "standins/devicebackends.h"
#include "support/scopedsetting.h"

namespace {

std::shared_ptr<SimMachine> HostBridge(const std::string& deviceId)
{
    return DescribedMachine("function 00:00.0\n  bytes 0x00 86 80 " + deviceId + "\nend\n");
}

uint32_t HostBridgeId(DeviceChannel& kernelDriver)
{
    uint32_t value = 0;
    EXPECT_EQ(ReadConfigDword(kernelDriver, 0, 0, 0, 0, value), 0u);
    return value;
}

// Names every device asked of it and opens none.
class NamingBackend : public DeviceBackend {
public:
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override
    {
        asked.push_back(name);
        error = ENOENT;
        return nullptr;
    }
    std::vector<std::string> asked;
};

// What the sibling library and the default backend read is the machine in place, and
// the one before it again once it goes.
TEST(ProcessMachine, TheSelectionFollowsTheMachineInPlace)
{
    const MachineSelection before = SelectedMachine();
    const std::shared_ptr<SimMachine> outer = HostBridge("37 12"), inner = HostBridge("10 10");
    {
        const ScopedMachine first(outer);
        EXPECT_EQ(SelectedMachine().machine, outer);
        {
            const ScopedMachine second(inner);
            EXPECT_EQ(SelectedMachine().machine, inner);
            EXPECT_TRUE(SelectedMachine().selected);
        }
        EXPECT_EQ(SelectedMachine().machine, outer);
    }
    EXPECT_EQ(SelectedMachine().machine, before.machine);
    EXPECT_EQ(SelectedMachine().selected, before.selected);
}

// The kernel driver, opened once, answers from the machine in place at each request;
// the backend found before the guard opens devices again after it.
TEST(ProcessMachine, TheKernelDriverFollowsTheMachineAndTheBackendComesBack)
{
    auto naming = std::make_shared<NamingBackend>();
    const ScopedSetting<&SetDeviceBackend, std::shared_ptr<DeviceBackend>> backend(naming);
    {
        const ScopedMachine first(HostBridge("37 12"));
        uint32_t error = 0;
        std::unique_ptr<DeviceChannel> kernelDriver = OpenDevice(kKernelDriverDevice, error);
        ASSERT_NE(kernelDriver, nullptr) << error;
        EXPECT_EQ(HostBridgeId(*kernelDriver), 0x12378086u);
        {
            const ScopedMachine second(HostBridge("10 10"));
            EXPECT_EQ(HostBridgeId(*kernelDriver), 0x10108086u);
        }
        EXPECT_EQ(HostBridgeId(*kernelDriver), 0x12378086u);
    }
    EXPECT_TRUE(naming->asked.empty());
    uint32_t error = 0;
    EXPECT_EQ(OpenDevice(kKernelDriverDevice, error), nullptr);
    EXPECT_EQ(naming->asked, std::vector<std::string>{kKernelDriverDevice});
}

}  // namespace
