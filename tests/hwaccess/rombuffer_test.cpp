/*
 * Tests the path from a BIOS image to PCI slot numbers: copying the ROM area, finding the $PIR
 * routing table in it, counting its entries and building slot records from them. BiosArea
 * describes a machine with a two-entry table at a chosen place and size. The slot list and the
 * located table are shared by the whole process, so those tests each run in a fresh one. The
 * remaining tests work on buffer objects of their own, swapping the machine or loading files
 * between copies.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "common/hwaccess/deviceslottable.h"
#include "common/hwaccess/pirtable.h"
#include "common/hwaccess/rombuffer.h"
#include "recordedmachine.h"

namespace {

// A BIOS area with a routing table at `where` whose size field is `size`: entries for
// devices 00:1c (slot 3) and 00:1d (slot 5) of the dumped machine.
std::string BiosArea(uint32_t where, uint32_t size)
{
    // The signature bytes spell $PIR and the size follows at offset 6, low byte first. Entries of
    // 16 bytes start after a 32-byte header. An entry's second byte is the device number shifted
    // left by three, 0x1c giving 0xe0, and its slot is at offset 14.
    char text[512];
    std::snprintf(text, sizeof text,
                  "pci-dump ../data/pci/tree-fujitsu-p8010.lspci\n"
                  "memory 0xf0000 0x10000\n"
                  "memory-bytes 0x%x 24 50 49 52 00 01 %02x %02x\n"
                  "memory-bytes 0x%x 00 e0 00 00 00 00 00 00 00 00 00 00 00 00 03 00\n"
                  "memory-bytes 0x%x 00 e8 00 00 00 00 00 00 00 00 00 00 00 00 05 00\n",
                  0xf0000 + where, size & 0xff, size >> 8, 0xf0000 + where + 32, 0xf0000 + where + 48);
    return text;
}

TEST(DeviceSlotTableTest, BuiltFromTheRoutingTableAndTheFunctionsIds)
{
    InFreshProcess([] {
        const ScopedMachine machine(DescribedMachine(BiosArea(0x200, 64)));
        // The first call builds the list. Two table entries give five records because the
        // functions of a device get one each, such as 00:1c.4 and 00:1d.7.
        EXPECT_EQ(GetDeviceSlotCount(), 5);
        EXPECT_EQ(GetPirEntryCount(), 2);
        struct Case {
            uint16_t device, vendor, subsystem, subsystemVendor;
            bool found;
            uint8_t slot;
        };
        // A zero in the search matches anything. The fourth row differs from the third by one in
        // the subsystem id, and that is enough to miss.
        const Case cases[] = {
            {0, 0, 0, 0, true, 3},       // all wildcards: the first record
            {0x2836, 0, 0, 0, true, 5},  // 00:1d.7
            {0x2830, 0x8086, 0x1414, 0x10cf, true, 5},
            {0x2830, 0x8086, 0x1415, 0, false, 0},
            {0x2847, 0x8086, 0, 0, true, 3},  // 00:1c.4
        };
        for (const Case& c : cases) {
            // Starts at a value no row expects, which shows that a miss writes 0 instead of
            // leaving the variable alone.
            uint8_t slot = 99;
            EXPECT_EQ(FindDeviceSlot(c.device, c.vendor, c.subsystem, c.subsystemVendor, &slot), c.found) << c.device;
            EXPECT_EQ(slot, c.slot) << c.device;
        }
        DeviceSlotRecord record;
        ASSERT_TRUE(GetDeviceSlotRecord(2, record));
        // Vendor, device, subsystem vendor and subsystem, each low byte first, then the slot.
        EXPECT_EQ(std::vector<uint8_t>(record.data(), record.data() + 9),
                  (std::vector<uint8_t>{0x86, 0x80, 0x30, 0x28, 0xcf, 0x10, 0x14, 0x14, 5}));
        // The count is 5, so 5 is one past the end; a negative index is rejected as well.
        EXPECT_FALSE(GetDeviceSlotRecord(5, record));
        EXPECT_FALSE(GetDeviceSlotRecord(-1, record));

        uint8_t slot = 9;
        EXPECT_TRUE(GetPirSlotNumber(0, 0x1d, 0, &slot));
        EXPECT_EQ(slot, 5);
        EXPECT_FALSE(GetPirSlotNumber(0, 0x1d, 1, &slot)) << "the entry names function 0 only";
        EXPECT_EQ(slot, 0);
        CreateDeviceSlotList();
        EXPECT_EQ(GetDeviceSlotCount(), 10) << "a second build appends";
    });
}

TEST(DeviceSlotTableTest, EntryCountFollowsTheSizeFieldInsideTheImage)
{
    struct Case {
        uint32_t where, size;
        int entries;
    };
    // Entries are (size - 32) / 16, rounded down: 64 and 79 both give 2, and a size of 16, less
    // than the header, gives 0. In the last row the image ends 0x100 bytes after the table starts,
    // so the count is (256 - 32) / 16 = 14 whatever the size field claims.
    const Case cases[] = {
        {0x200, 32, 0}, {0x200, 64, 2}, {0x200, 16, 0}, {0x200, 79, 2}, {0xff00, 0xffff, 14},
    };
    for (const Case& c : cases) {
        InFreshProcess([&] {
            const ScopedMachine machine(DescribedMachine(BiosArea(c.where, c.size)));
            EXPECT_TRUE(LocatePirTable());
            EXPECT_EQ(GetPirEntryCount(), c.entries) << "size " << c.size;
            PirEntry entry;
            // For an empty table this asks for index -1, which has to fail.
            EXPECT_EQ(GetPirEntry(c.entries - 1, entry), c.entries > 0);
            EXPECT_FALSE(GetPirEntry(c.entries, entry));
        });
    }
}

TEST(DeviceSlotTableTest, AMisalignedSignatureIsNotATable)
{
    InFreshProcess([] {
        // 0x208 is not a multiple of 16, the step at which signatures are looked for.
        const ScopedMachine machine(DescribedMachine(BiosArea(0x208, 64)));
        std::string log = CaptureLog([] { EXPECT_EQ(GetDeviceSlotCount(), 0); });
        EXPECT_NE(log.find("ROMBuffer SearchForSignature ('$PIR') ... no signature found!\n"), std::string::npos);
        EXPECT_TRUE(LocatePirTable()) << "the system's (empty) table stands in";
        EXPECT_EQ(GetPirEntryCount(), 0);
    });
}

TEST(DeviceSlotTableTest, WithoutTheBiosAreaTheWarningIsLogged)
{
    InFreshProcess([] {
        // An empty description has no memory at 0xf0000, so the copy of the ROM area fails before
        // a search can start.
        const ScopedMachine machine(DescribedMachine(""));
        std::string log = CaptureLog([] { EXPECT_EQ(GetDeviceSlotCount(), 0); });
        EXPECT_NE(log.find("ROMBuffer CopyPhysicalMemory failed.\n"), std::string::npos) << log;
        EXPECT_NE(log.find("WARNING: <warning"), std::string::npos) << log;
        EXPECT_NE(log.find("IrtNotFound"), std::string::npos) << log;
        EXPECT_NE(log.find("IRT signature ($PIR) not found in ROM segment"), std::string::npos) << log;
    });
}

TEST(DeviceSlotTableTest, HoldsAtMost256Records)
{
    // Device ids start at 1 because 0 would act as a wildcard in the search. The 257th record, id
    // 257, is dropped, and the last one kept is id 256 with slot 255.
    InFreshProcess([] {
        for (int i = 0; i < 257; ++i)
            AddDeviceSlot(static_cast<uint16_t>(i + 1), 0x8086, 0, 0, static_cast<uint8_t>(i));
        EXPECT_EQ(GetDeviceSlotCount(), 256);
        uint8_t slot = 0;
        EXPECT_FALSE(FindDeviceSlot(257, 0, 0, 0, &slot));
        EXPECT_TRUE(FindDeviceSlot(256, 0, 0, 0, &slot));
        EXPECT_EQ(slot, 255);
    });
}

class RomBufferTest : public MachineTest {};

TEST_F(RomBufferTest, SignaturesAtSixteenByteBoundariesAndPointersInsideTheImage)
{
    UseMachine("memory 0xf0000 0x10000\nmemory-bytes 0xf0108 5f 53 4d 5f\nmemory-bytes 0xfffe0 5f 53 4d 5f\n");
    ROMBuffer rom;
    ASSERT_TRUE(rom.CopyPhysicalMemory());
    EXPECT_EQ(rom.Base(), 0xf0000u);
    // The copy at 0xf0108 is off the 16-byte boundary and is passed over. The result is an offset
    // into the image, not a physical address.
    EXPECT_EQ(rom.SearchForSignature("_SM_"), std::optional<uint32_t>(0xffe0));
    // The whole text has to match: the byte after the stored four is 0, not 'X'.
    EXPECT_EQ(rom.SearchForSignature("_SM_X"), std::nullopt);
    // Turns a physical address into an image offset. The four calls probe both ends of 0xf0000 to
    // 0xfffff and the addresses just outside.
    EXPECT_EQ(rom.GetPointer(0xf0000), std::optional<uint32_t>(0));
    EXPECT_EQ(rom.GetPointer(0xfffff), std::optional<uint32_t>(0xffff));
    EXPECT_EQ(rom.GetPointer(0x100000), std::nullopt);
    EXPECT_EQ(rom.GetPointer(0xeffff), std::nullopt);

    // Every copy reads the memory again.
    UseMachine("memory 0xf0000 0x10000\nmemory-bytes 0xf0100 5f 53 4d 5f\n");
    ASSERT_TRUE(rom.CopyPhysicalMemory());
    EXPECT_EQ(rom.SearchForSignature("_SM_"), std::optional<uint32_t>(0x100));
    UseMachine("");
    EXPECT_FALSE(rom.CopyPhysicalMemory());
}

TEST_F(RomBufferTest, BiosBufferLoadsFilesIntoTheImage)
{
    // The fill value tells bytes that came from memory from those that came from a file.
    UseMachine("memory 0xf0000 0x10000 fill 0xaa\n");
    BIOS_Buffer bios(true);
    ASSERT_TRUE(bios.CopyPhysicalMemory());
    char dir[] = "/tmp/pcitest-bios-XXXXXX";
    std::string path = std::string(mkdtemp(dir)) + "/image.bin";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is checked.
    std::ofstream(path, std::ios::binary) << "_SM_";
    EXPECT_TRUE(bios.checkForBinaryFile(path));
    EXPECT_TRUE(bios.LoadBinaryFile(path));
    // Taken once and read again after later loads and copies, which works because they fill the
    // same storage.
    std::span<uint8_t> image = bios.rom().Image();
    EXPECT_EQ(image[0], '_');
    EXPECT_EQ(image[4], 0xaa) << "a short file leaves the rest";

    // 70000 bytes are more than the image's 65536; the load succeeds, fills it to the last byte
    // and leaves out the rest.
    std::ofstream(path, std::ios::binary) << std::string(70000, 'z');
    EXPECT_TRUE(bios.LoadBinaryFile(path));
    EXPECT_EQ(image[0xffff], 'z');
    // A copy from physical memory reads the memory again, over a loaded file image.
    ASSERT_TRUE(bios.CopyPhysicalMemory());
    EXPECT_EQ(image[0], 0xaa);
    EXPECT_EQ(image[0xffff], 0xaa);
    // The file goes first, since a directory that still holds something cannot be removed.
    std::remove(path.c_str());
    std::remove(path.substr(0, path.rfind('/')).c_str());

    std::string log = CaptureLog([&] {
        EXPECT_FALSE(bios.LoadBinaryFile(path));
        EXPECT_FALSE(bios.checkForBinaryFile(path));
    });
    // The comparison covers the whole log, so it also shows that LoadBinaryFile fails on the
    // missing file without a message.
    EXPECT_EQ(log, "BIOS_Buffer::checkForBinaryFile(): Binary file does not exist or is corrupt.");
}

}  // namespace
