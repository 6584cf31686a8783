/*
 * Exercises the simulated machine through the device channels that the drivers' callers use, and
 * directly where those cannot reach. One description feeds the fixture: each test gets a fresh
 * machine built from it, with a journal attached and both driver channels open, so no test sees
 * another's writes or used-up read sequences. The last tests stand apart and cover how a backend
 * is chosen when drivers are absent, a description is broken or none is named.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>

#include "interfaces/driverrequests.h"
#include "interfaces/healthrequests.h"
#include "machinefixture.h"
#include "standins/devicebackends.h"

namespace {

// The dump supplies the bytes of 00:1f.0, and the function block after it adds rules to those same
// bytes. Many expected values below are read straight from this text, so a change here moves them
// too.
const char kMachine[] = R"(
pci-dump
00:1f.0 ISA bridge
00: 86 80 16 29 07 00 10 02 02 00 01 06 00 00 80 00
end
function 00:1f.0
  read-only 0 4
  write1-clear 6 2
  reads 0x40 0x11111111 0x22222222
end
function 00:02.0
  refuse 5
end
memory 0xf0000 0x100 fill 0x5a
memory 0x100000 0x10 read-only
port 0x80 1 0x12
port 0x61 1 0x20 read-only
health-driver
  version 2 10 345
  slot 00:1f.0 7
end
refuse kernel-driver 0x220010 1
)";

class SimMachineTest : public ::testing::Test {
protected:
    // The journal is attached before the channels open, because the journal test expects the two
    // open lines first.
    void SetUp() override
    {
        machine_ = DescribedMachine(kMachine);
        machine_->SetTrace(trace_.path());
        backend_ = std::make_shared<SimDeviceBackend>(machine_);
        uint32_t error = 0;
        kernel_ = backend_->Open(kKernelDriverDevice, error);
        ASSERT_TRUE(kernel_) << error;
        health_ = backend_->Open(kHealthDriverDevice, error);
        ASSERT_TRUE(health_) << error;
    }

    // Sends a block both ways, as the driver's callers do.
    template <typename Block>
    uint32_t Send(DeviceChannel& channel, uint32_t code, Block& block)
    {
        // The same block is request and answer, so the caller reads results from the block it
        // passed. The returned length is dropped.
        uint32_t returned = 0;
        return channel.Control(code, block.data(), block.size(), block.data(), block.size(), returned);
    }

    uint32_t ConfigDword(uint8_t bus, uint8_t device, uint8_t function, uint8_t offset, uint32_t& value)
    {
        return ReadConfigDword(*kernel_, bus, device, function, offset, value);
    }

    // Writes to device 0x1f. Bus and function are not set here, and the journal test sees the
    // write land on 00:1f.0, so the block starts with them at zero.
    uint32_t WriteConfig(uint8_t offset, std::vector<uint8_t> bytes)
    {
        PciSpaceBlock b;
        b.Set<PciSpaceBlock::Device>(0x1f);
        b.Set<PciSpaceBlock::Offset>(offset);
        b.Set<PciSpaceBlock::Length>(static_cast<uint16_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), b.Data());
        return Send(*kernel_, IOCTL_SET_PCI_SPACE, b);
    }

    // Reads 00:1f.0 and expects success. Reading is not free of effects: at 0x40 it uses up a
    // value of the read sequence.
    uint32_t Dword(uint8_t offset)
    {
        uint32_t value = 0;
        EXPECT_EQ(ConfigDword(0, 0x1f, 0, offset, value), 0u);
        return value;
    }

    // Declared first so that it is destroyed last, after the channels, backend and machine that
    // may still use the journal.
    TempPath trace_{"trace.txt"};
    std::shared_ptr<SimMachine> machine_;
    std::shared_ptr<SimDeviceBackend> backend_;
    std::unique_ptr<DeviceChannel> kernel_, health_;
};

TEST_F(SimMachineTest, ConfigSpaceKeepsReadOnlyAndWriteOneToClearBytes)
{
    EXPECT_EQ(Dword(0), 0x29168086u);
    // Vendor and device ids stay; the command register takes the write; status bits
    // bits clear only where ones are written (0x02 of byte 7, not 0x10 of byte 6).
    ASSERT_EQ(WriteConfig(0, {0xff, 0xff, 0xff, 0xff, 0x00, 0x01, 0x00, 0x02}), 0u);
    EXPECT_EQ(Dword(0), 0x29168086u);
    // Byte 6 keeps 0x10 because zeros were written to it, and byte 7 goes from 0x02 to 0 because
    // its set bit was written as one. With the command at 0x0100 the dword is 0x00100100.
    EXPECT_EQ(Dword(4), 0x00000100u | (0x10u << 16));
}

TEST_F(SimMachineTest, BytesBeyondTheDumpReadZeroUntilWritten)
{
    const PciAddress at{0, 0, 0x1f, 0};
    std::array<uint8_t, 8> across{};  // the last bytes of the dump's line and four beyond it
    ASSERT_EQ(machine_->RawConfigRead(at, 12, across.data(), 8), 0u);
    EXPECT_EQ(across, (std::array<uint8_t, 8>{0, 0, 0x80, 0, 0, 0, 0, 0}));
    const uint8_t last[] = {0xaa, 0xbb};
    // These are the last two bytes of the 4096-byte extended space. The dword request takes an
    // 8-bit offset and cannot reach them, hence the raw calls.
    ASSERT_EQ(machine_->RawConfigWrite(at, 0xffe, last, 2), 0u);
    std::array<uint8_t, 4> tail{};
    ASSERT_EQ(machine_->RawConfigRead(at, 0xffc, tail.data(), 4), 0u);
    EXPECT_EQ(tail, (std::array<uint8_t, 4>{0, 0, 0xaa, 0xbb}));
    EXPECT_EQ(Dword(0), 0x29168086u);  // the dump's bytes stay as the space grows
    EXPECT_EQ(Dword(0xfc), 0u);
}

TEST_F(SimMachineTest, ReadSequencesGiveTheirValuesInTurnAndKeepTheLast)
{
    EXPECT_EQ(Dword(0x40), 0x11111111u);
    EXPECT_EQ(Dword(0x40), 0x22222222u);
    EXPECT_EQ(Dword(0x40), 0x22222222u);
    EXPECT_EQ(Dword(0x44), 0u);  // a neighbour does not advance it
}

TEST_F(SimMachineTest, AbsentFunctionsReadAllOnesAndRefusingOnesFail)
{
    uint32_t value = 0;
    // An absent function is not an error: the request succeeds and the value is all ones. Only the
    // refuse line for 00:02.0 makes a read fail, with its own code 5.
    EXPECT_EQ(ConfigDword(3, 0, 0, 0, value), 0u);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    EXPECT_EQ(ConfigDword(0, 2, 0, 0, value), 5u);
    // The dword request addresses whole dwords: offset 0x41 reads dword 0x40.
    EXPECT_EQ(ConfigDword(0, 0x1f, 0, 0x43, value), 0u);
    // 0x43 rounds down to 0x40, and this is the first read of that register on a fresh machine, so
    // it gets the first value of the sequence.
    EXPECT_EQ(value, 0x11111111u);
}

TEST_F(SimMachineTest, PciSpaceRequestsStayInsideConventionalSpace)
{
    PciSpaceBlock b;
    b.Set<PciSpaceBlock::Device>(0x1f);
    b.Set<PciSpaceBlock::Offset>(0xf0);
    // 0xf0 + 0x20 = 0x110 runs past the 256 bytes of conventional space and is refused whole. The
    // full 256 bytes from offset 0 just fit.
    b.Set<PciSpaceBlock::Length>(0x20);
    EXPECT_EQ(Send(*kernel_, IOCTL_GET_PCI_SPACE, b), static_cast<uint32_t>(EINVAL));
    b.Set<PciSpaceBlock::Offset>(0);
    b.Set<PciSpaceBlock::Length>(256);
    ASSERT_EQ(Send(*kernel_, IOCTL_GET_PCI_SPACE, b), 0u);
    EXPECT_EQ(b.Data()[1], 0x80);
    EXPECT_EQ(b.Data()[0x0b], 0x06);
}

TEST_F(SimMachineTest, PortsAndPhysicalMemory)
{
    PortIoBlock port;
    port.Set<PortIoBlock::Port>(0x80);
    port.Set<PortIoBlock::Width>(2);
    ASSERT_EQ(Send(*kernel_, IOCTL_READ_IO_PORT, port), 0u);
    // Each byte of a wide read is looked up on its own: 0x12 from port 0x80 in the low byte and
    // 0xFF from the undescribed 0x81 above it.
    EXPECT_EQ(port.Get<PortIoBlock::Value>(), 0xFF12u);  // 0x81 decodes nothing
    port.Set<PortIoBlock::Width>(3);
    EXPECT_EQ(Send(*kernel_, IOCTL_READ_IO_PORT, port), static_cast<uint32_t>(EINVAL));
    // Refused by the description.
    port.Set<PortIoBlock::Width>(1);
    EXPECT_EQ(Send(*kernel_, IOCTL_WRITE_IO_PORT, port), 1u);

    PhysicalIoBlock mem;
    // The region ends at 0xf0100, so two bytes from 0xf00fe are its last two and four would reach
    // 0xf0102.
    mem.Set<PhysicalIoBlock::Address>(0xf00fe);
    mem.Set<PhysicalIoBlock::Length>(2);
    ASSERT_EQ(Send(*kernel_, IOCTL_GET_PHYSICAL_MEMORY, mem), 0u);
    EXPECT_EQ(mem.Data()[0], 0x5a);
    mem.Set<PhysicalIoBlock::Length>(4);  // runs past the region's end
    EXPECT_EQ(Send(*kernel_, IOCTL_GET_PHYSICAL_MEMORY, mem), static_cast<uint32_t>(EFAULT));
    mem.Set<PhysicalIoBlock::Address>(0x100000);
    mem.Set<PhysicalIoBlock::Length>(1);
    // The region at 0x100000 exists but is read-only, which gives EACCES, while an address range
    // outside a region gives EFAULT.
    EXPECT_EQ(Send(*kernel_, IOCTL_SET_PHYSICAL_MEMORY, mem), static_cast<uint32_t>(EACCES));
}

TEST_F(SimMachineTest, MappedMemoryShowsTheRegionUntilUnmapped)
{
    PhysicalMapBlock map;
    map.Set<PhysicalMapBlock::Address>(0xf0010);
    map.Set<PhysicalMapBlock::Length>(0x20);
    ASSERT_EQ(Send(*kernel_, IOCTL_MAP_PHYSICAL_MEMORY, map), 0u);
    // The mapped address is a pointer in this process and must not be read after the unmap below.
    // Offset 0x1f is the last byte of the mapping.
    auto* bytes = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(map.Get<PhysicalMapBlock::MappedAddress>()));
    EXPECT_EQ(bytes[0x1f], 0x5a);
    uint32_t returned = 0;
    EXPECT_EQ(kernel_->Control(IOCTL_UNMAP_PHYSICAL_MEMORY, map.data(), map.size(), nullptr, 0, returned), 0u);
    // The block still holds the old mapped address, but that mapping is gone, so a second unmap is
    // refused.
    EXPECT_EQ(kernel_->Control(IOCTL_UNMAP_PHYSICAL_MEMORY, map.data(), map.size(), nullptr, 0, returned),
              static_cast<uint32_t>(EINVAL));
    // 0xf0010 + 0x200 = 0xf0210, past the region's end at 0xf0100.
    map.Set<PhysicalMapBlock::Length>(0x200);
    EXPECT_EQ(Send(*kernel_, IOCTL_MAP_PHYSICAL_MEMORY, map), static_cast<uint32_t>(EFAULT));
}

TEST_F(SimMachineTest, HealthDriverAnswersVersionSlotsPortsAndPhysicalReads)
{
    HealthVersionBlock version;
    ASSERT_EQ(Send(*health_, kHealthVersionCode, version), 0u);
    EXPECT_EQ(version.Get<HealthVersionBlock::Minor>(), 10);
    EXPECT_EQ(version.Get<HealthVersionBlock::Build>(), 345);

    HealthSlotBlock slot;
    // Device and function share a byte, device << 3 | function: 0xf8 is 1f.0, which the
    // description puts in slot 7. 0xf9 is 1f.1, which has no slot line and answers 255.
    slot.Set<HealthSlotBlock::DeviceFunction>(0x1f << 3);
    ASSERT_EQ(Send(*health_, kHealthSlotNumberCode, slot), 0u);
    EXPECT_EQ(slot.Get<HealthSlotBlock::Slot>(), 7);
    slot.Set<HealthSlotBlock::DeviceFunction>(0x1f << 3 | 1);
    ASSERT_EQ(Send(*health_, kHealthSlotNumberCode, slot), 0u);
    EXPECT_EQ(slot.Get<HealthSlotBlock::Slot>(), 255);

    HealthPortRecord record;
    record.Set<HealthPortRecord::Width>(1);
    record.Set<HealthPortRecord::Port>(0x61);
    record.Set<HealthPortRecord::Value>(0xff);
    ASSERT_EQ(Send(*health_, kHealthWritePortCode, record), 0u);
    ASSERT_EQ(Send(*health_, kHealthReadPortCode, record), 0u);
    // Writing a read-only port reports success and changes nothing. The record held 0xff, so 0x20
    // must come from the read.
    EXPECT_EQ(record.Get<HealthPortRecord::Value>(), 0x20u);  // read-only port

    // The address is little-endian, 0x000f0080. From there 0x80 bytes end exactly at the region's
    // end, 0xf0100, and the 0x81 asked for below are one too many.
    uint8_t address[4] = {0x80, 0x00, 0x0f, 0x00};
    uint8_t out[0x80] = {};
    uint32_t returned = 0;
    ASSERT_EQ(health_->Control(kHealthReadPhysicalCode, address, 4, out, sizeof out, returned), 0u);
    EXPECT_EQ(returned, sizeof out);
    EXPECT_EQ(out[0x7f], 0x5a);
    uint8_t pastTheEnd[0x81] = {};
    EXPECT_EQ(health_->Control(kHealthReadPhysicalCode, address, 4, pastTheEnd, sizeof pastTheEnd, returned),
              static_cast<uint32_t>(EFAULT));
    EXPECT_EQ(health_->Control(kHealthSdrInfoCode, nullptr, 0, out, sizeof out, returned),
              static_cast<uint32_t>(EOPNOTSUPP));
}

TEST_F(SimMachineTest, JournalRecordsEveryAccess)
{
    uint32_t value = 0;
    Dword(0);
    ConfigDword(0, 2, 0, 0, value);
    WriteConfig(4, {0x07, 0x00});
    PortIoBlock port;
    port.Set<PortIoBlock::Port>(0x80);
    port.Set<PortIoBlock::Width>(1);
    Send(*kernel_, IOCTL_READ_IO_PORT, port);
    Send(*kernel_, IOCTL_WRITE_IO_PORT, port);
    uint32_t error = 0;
    EXPECT_FALSE(backend_->Open("/dev/nothing", error));
    // The whole file is compared, so an added or reordered access breaks this test. The port write
    // leaves only a refused line, because the request is turned down before it reaches the port.
    // The final error 2 is ENOENT.
    EXPECT_EQ(ReadLines(trace_.path()), (std::vector<std::string>{
                                            "open /dev/jexadvmkd ok",
                                            "open /dev/TkrHlth ok",
                                            "config-read 0000:00:1f.0 0x0 4 = 86 80 16 29",
                                            "config-read 0000:00:02.0 0x0 4 error 5",
                                            "config-write 0000:00:1f.0 0x4 2 = 07 00",
                                            "port-read 0x80 1 = 0x12",
                                            "refused kernel-driver 0x220010 error 1",
                                            "open /dev/nothing error 2",
                                        }));
}

TEST(SimDeviceBackendTest, DriversOpenOnlyWhenTheMachineHasThem)
{
    auto backend = std::make_shared<SimDeviceBackend>(DescribedMachine("kernel-driver absent\nhealth-driver absent\n"));
    uint32_t error = 0;
    EXPECT_FALSE(backend->Open(kKernelDriverDevice, error));
    EXPECT_EQ(error, static_cast<uint32_t>(ENOENT));
    EXPECT_FALSE(backend->Open(kHealthDriverDevice, error));
}

TEST(MachineSelectionTest, ABrokenDescriptionOpensNothingAndSaysWhy)
{
    TempPath file("broken.machine");
    {
        // The inner scope closes the stream, so the text is on disk before the description is
        // loaded.
        std::ofstream out(file.path());
        out << "memory 0 16\nwhatever\n";
    }
    MachineSelection selection = LoadMachineSelection(file.path().c_str(), nullptr);
    // A broken description still counts as a selection. The backend made from it opens nothing and
    // reports ENODEV, where falling back to the Linux backend would send the requests to real
    // devices.
    EXPECT_TRUE(selection.selected);
    EXPECT_FALSE(selection.machine);
    EXPECT_NE(selection.failure.find(":2: unknown key 'whatever'"), std::string::npos) << selection.failure;
    uint32_t error = 0;
    EXPECT_FALSE(CreateDeviceBackend(selection)->Open(kKernelDriverDevice, error));
    EXPECT_EQ(error, static_cast<uint32_t>(ENODEV));

    {
        std::ofstream out(file.path());
        // Opening the stream again empties the file. This line alone is a valid description, so
        // the failure below can come only from the journal path.
        out << "memory 0 16\n";
    }
    MachineSelection unjournaled = LoadMachineSelection(file.path().c_str(), "/nonexistent/trace");
    EXPECT_FALSE(unjournaled.machine) << "a journal asked for and not kept would pass unnoticed";
    EXPECT_EQ(unjournaled.failure, "cannot open the journal '/nonexistent/trace'");

    MachineSelection none = LoadMachineSelection(nullptr, nullptr);
    EXPECT_FALSE(none.selected);
    // With no description named nothing is selected, and only then is the Linux backend expected.
    EXPECT_TRUE(std::dynamic_pointer_cast<LinuxDeviceBackend>(CreateDeviceBackend(none)));
}

}  // namespace
