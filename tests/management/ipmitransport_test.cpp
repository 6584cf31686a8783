// The IPMI transport: on this machine, and against the simulated baseboard management
// controller through each of its paths.
#include "common/management/ipmitransport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/platform/devicechannel.h"
#include "interfaces/healthrequests.h"
#include "interfaces/ipmipassthrough.h"
#include "support/buildlibraries.h"
#include "support/scopedsetting.h"

namespace {

// The sibling and IPMI driver libraries of this build, loaded by path so that they
// answer the loads by name.
void LoadIpmiLibraries()
{
    LoadFromBuild({"lib/libkestu_dl.so", "lib/libimbapi.so"});
}

TEST(IpmiOnThisMachine, NoInterfaceIsSaidWithinMilliseconds)
{
    // No simulated machine and no IPMI device here: both paths are absent, at once.
    LoadIpmiLibraries();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(IsIpmiAvailable());
    EXPECT_FALSE(IsImbDriverPresent());
    EXPECT_FALSE(IsIpmiThroughHealthDriver());
    IpmiRequest request;
    request.netFunction = 0x06;
    request.command = 0x01;
    IpmiResponse response;
    EXPECT_FALSE(SendIpmiRequest(request, response));
    // The driver library itself loads and fails the request: no device, no answer.
    EXPECT_FALSE(SendImbIpmi(request, response));
    EXPECT_FALSE(SendHealthDriverIpmi(request, response));
    // Seconds of retries would show; a loaded machine may hold the process back a moment.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(500));
}

// A health driver whose pass-through answers with a fixed block, recording the request.
class PassThroughDriver : public DeviceChannel, public DeviceBackend {
public:
    IpmiPassThroughBlock answer;
    std::vector<std::uint8_t> request;
    std::uint32_t offered = 0;

    uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                     uint32_t& returned) override
    {
        if (code != kHealthIpmiCode)
            return EINVAL;
        const auto* bytes = static_cast<const std::uint8_t*>(input);
        request.assign(bytes, bytes + inputSize);
        offered = outputSize;
        std::memcpy(output, answer.data(), answer.size());
        returned = answer.size();
        return 0;
    }
    std::unique_ptr<DeviceChannel> Open(const std::string& name, uint32_t& error) override
    {
        error = name == kHealthDriverDevice ? 0 : ENOENT;
        return error ? nullptr : std::make_unique<Forward>(*this);
    }

private:
    struct Forward : DeviceChannel {
        explicit Forward(PassThroughDriver& to) : driver(to) {}
        uint32_t Control(uint32_t code, const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                         uint32_t& returned) override
        {
            return driver.Control(code, input, inputSize, output, outputSize, returned);
        }
        PassThroughDriver& driver;
    };
};

TEST(IpmiThroughTheHealthDriver, TheBufferGoesOutAndTheAnswerIsBoundedByIt)
{
    auto driver = std::make_shared<PassThroughDriver>();
    const ScopedSetting<&SetDeviceBackend, std::shared_ptr<DeviceBackend>> backend(driver);
    const std::uint8_t data[] = {4, 0xE8, 0x03};
    IpmiRequest request{0x36, 0x02, data, 3};
    driver->answer.Set<IpmiPassThroughBlock::NetFunction>(0x37);
    driver->answer.Set<IpmiPassThroughBlock::Command>(0xC1);
    driver->answer.Set<IpmiPassThroughBlock::DataLength>(0xFFFF);  // more than the buffer holds
    driver->answer.Data()[0] = 0xAB;
    driver->answer.Data()[kPassThroughData - 1] = 0xCD;
    IpmiResponse response;
    response.data[kPassThroughData] = 0x77;
    ASSERT_TRUE(SendHealthDriverIpmi(request, response));
    EXPECT_EQ(driver->request, (std::vector<std::uint8_t>{3, 0, 0x36, 0x02, 4, 0xE8, 0x03}));
    EXPECT_EQ(driver->offered, 512u);
    EXPECT_EQ(response.completionCode, 0xC1);
    EXPECT_EQ(response.dataLength, kPassThroughData);
    EXPECT_EQ(response.data[0], 0xAB);
    EXPECT_EQ(response.data[kPassThroughData - 1], 0xCD);
    EXPECT_EQ(response.data[kPassThroughData], 0x77);

    // An answer of another network function (0x07 to a request of 0x36) is no answer.
    driver->answer.Set<IpmiPassThroughBlock::NetFunction>(0x07);
    EXPECT_FALSE(SendHealthDriverIpmi(request, response));
}

}  // namespace
