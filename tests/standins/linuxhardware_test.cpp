#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "interfaces/driverrequests.h"
#include "machinefixture.h"
#include "standins/devicebackends.h"
#include "standins/linux/kerneldriverchannel.h"

namespace fs = std::filesystem;

namespace {

// A sysfs device tree of our own, where a test decides what each config file holds.
class FakeSysfs {
public:
    FakeSysfs()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/pcitest-sysfs-XXXXXX";
        root_ = mkdtemp(pattern);
    }
    ~FakeSysfs() { fs::remove_all(root_); }
    void AddFunction(const std::string& name, std::vector<uint8_t> config)
    {
        fs::create_directories(root_ / name);
        std::ofstream(root_ / name / "config", std::ios::binary)
            .write(reinterpret_cast<const char*>(config.data()), static_cast<std::streamsize>(config.size()));
    }
    std::string root() const { return root_.string(); }
    // Reads the file afresh, so it shows what a write has left there; a missing file gives an
    // empty vector.
    std::vector<uint8_t> Config(const std::string& name) const
    {
        std::ifstream in(root_ / name / "config", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

private:
    fs::path root_;
};

TEST(LinuxHardwareTest, SysfsConfigSpaceReadsWritesAndMissingFunctions)
{
    FakeSysfs sysfs;
    std::vector<uint8_t> config(256, 0);
    config[0] = 0x86, config[1] = 0x80, config[2] = 0x16, config[3] = 0x29;
    sysfs.AddFunction("0000:00:1f.0", config);
    sysfs.AddFunction("0000:00:02.0", std::vector<uint8_t>(64, 0x11));  // what an unprivileged reader gets
    auto hw = std::make_shared<LinuxHardware>(sysfs.root(), "/nonexistent/mem");
    KernelDriverChannel channel(hw);

    uint32_t value = 0;
    ASSERT_EQ(ReadConfigDword(channel, 0, 0x1f, 0, 0, value), 0u);
    // The bytes 86 80 16 29, read low byte first, give 0x29168086.
    EXPECT_EQ(value, 0x29168086u);
    // Nobody there: a master abort's all ones, as success.
    ASSERT_EQ(ReadConfigDword(channel, 0, 0x1e, 0, 0, value), 0u);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    // Past what sysfs gave: refused, not stale bytes.
    EXPECT_EQ(ReadConfigDword(channel, 0, 2, 0, 0x40, value), static_cast<uint32_t>(EIO));
    // This file has 64 bytes, so the dword at 0x3c is the last whole one and 0x40 starts just past
    // it.
    EXPECT_EQ(ReadConfigDword(channel, 0, 2, 0, 0x3c, value), 0u);

    PciSpaceBlock write;
    write.Set<PciSpaceBlock::Device>(0x1f);
    write.Set<PciSpaceBlock::Offset>(4);
    write.Set<PciSpaceBlock::Length>(2);
    write.Data()[0] = 0x07;
    write.Data()[1] = 0x01;
    uint32_t returned = 0;
    ASSERT_EQ(channel.Control(IOCTL_SET_PCI_SPACE, write.data(), write.size(), write.data(), write.size(), returned),
              0u);
    std::vector<uint8_t> after = sysfs.Config("0000:00:1f.0");
    EXPECT_EQ(after[4], 0x07);
    EXPECT_EQ(after[5], 0x01);
    // Writes to an absent function go nowhere.
    write.Set<PciSpaceBlock::Device>(0x1e);
    EXPECT_EQ(channel.Control(IOCTL_SET_PCI_SPACE, write.data(), write.size(), write.data(), write.size(), returned),
              0u);
    EXPECT_FALSE(fs::exists(sysfs.root() + "/0000:00:1e.0"));
}

TEST(LinuxHardwareTest, MissingMemoryDeviceRefusesPhysicalAccess)
{
    LinuxHardware hw("/nonexistent/sysfs", "/nonexistent/mem");
    uint8_t byte = 0x33;
    EXPECT_EQ(hw.MemoryRead(0xf0000, &byte, 1), static_cast<uint32_t>(ENOENT));
    EXPECT_EQ(byte, 0x33);
    uint64_t mapped = 0;
    EXPECT_EQ(hw.MapMemory(0xf0000, 0x10000, mapped), static_cast<uint32_t>(ENOENT));
    // Unmapping an address that was never mapped is a bad argument, EINVAL, rather than the ENOENT
    // of the missing device.
    EXPECT_EQ(hw.UnmapMemory(0x1234, 16), static_cast<uint32_t>(EINVAL));
}

TEST(LinuxHardwareTest, LinuxBackendHasTheKernelDriverOnly)
{
    LinuxDeviceBackend backend;
    uint32_t error = 0;
    EXPECT_TRUE(backend.Open(kKernelDriverDevice, error));
    EXPECT_FALSE(backend.Open("/dev/TkrHlth", error));
    EXPECT_EQ(error, static_cast<uint32_t>(ENOENT));
}

// This machine's own PCI functions, found through the stand-in driver's domain-0 view,
// are exactly the ones sysfs lists.
TEST(LinuxHardwareTest, FindsExactlyTheFunctionsOfThisMachine)
{
    const fs::path devices = "/sys/bus/pci/devices";
    if (!fs::exists(devices))
        GTEST_SKIP() << "no sysfs PCI tree here";
    std::set<std::string> listed;
    for (const auto& entry : fs::directory_iterator(devices)) {
        std::string name = entry.path().filename().string();
        // Searching backwards from position 0 is a prefix test: only domain 0 is kept, as
        // ReadConfigDword has no domain to ask for.
        if (name.rfind("0000:", 0) == 0)
            listed.insert(name);
    }
    KernelDriverChannel channel(std::make_shared<LinuxHardware>());
    std::set<std::string> found;
    for (unsigned bus = 0; bus < 256; ++bus) {
        for (unsigned device = 0; device < 32; ++device) {
            for (unsigned function = 0; function < 8; ++function) {
                uint32_t id = 0;
                // An absent function is a success with all ones, so an error at any of the 65536
                // addresses ends the test.
                ASSERT_EQ(ReadConfigDword(channel, static_cast<uint8_t>(bus), static_cast<uint8_t>(device),
                                          static_cast<uint8_t>(function), 0, id),
                          0u);
                if (id == 0xFFFFFFFFu)
                    continue;
                char name[16];
                // Twelve characters and a terminator, spelled as sysfs spells them, such as
                // 0000:00:1f.0, so that the names compare directly.
                std::snprintf(name, sizeof name, "0000:%02x:%02x.%x", bus, device, function);
                found.insert(name);
            }
        }
    }
    EXPECT_EQ(found, listed);
    // Two empty sets would be equal, so this keeps the test from passing without having found
    // anything.
    EXPECT_FALSE(found.empty());
}

}  // namespace
