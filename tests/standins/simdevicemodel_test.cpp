#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "interfaces/driverrequests.h"
#include "machinefixture.h"
#include "standins/devicebackends.h"
#include "standins/sim/descriptionline.h"
#include "standins/sim/lspcidump.h"

namespace {

// A made-up device: a counter register at a function's offset 0x80 that counts its
// reads, and a device node of its own.
class CounterModel : public SimDeviceModel {
public:
    void ParseLine(const DescriptionLine& line) override
    {
        if (line.words[0] != "at")
            line.Fail("unknown key '" + line.words[0] + "' in a counter block");
        line.ExpectWords(2, 2);
        if (!ParsePciAddress(line.words[1], at_))
            line.Fail("bad address");
        placed_ = true;
    }
    void Finish(const DescriptionLine& start) override
    {
        if (!placed_)
            start.Fail("counter needs 'at'");
    }
    bool ConfigRead(SimMachine&, const PciAddress& at, uint32_t offset, uint8_t* out, uint32_t length,
                    uint32_t& error) override
    {
        if (at != at_ || offset != 0x80 || length != 4)
            return false;
        StoreLittleEndian<uint32_t>(out, ++reads_);
        error = 0;
        return true;
    }
    std::unique_ptr<DeviceChannel> Open(SimMachine&, const std::string& name) override
    {
        struct Node : DeviceChannel {
            uint32_t Control(uint32_t, const void*, uint32_t, void*, uint32_t, uint32_t& returned) override
            {
                returned = 0;
                return 0;
            }
        };
        return name == "/dev/counter" ? std::make_unique<Node>() : nullptr;
    }

private:
    PciAddress at_;
    bool placed_ = false;
    uint32_t reads_ = 0;
};

TEST(SimDeviceModelTest, ModelsRegisteredByKindClaimTheirAccesses)
{
    RegisterSimDeviceModel("counter", [](const DescriptionLine&) { return std::make_unique<CounterModel>(); });
    auto machine = DescribedMachine("function 00:05.0\n bytes 0x84 aa\nend\ndevice counter\n  at 00:05.0\nend\n");
    uint8_t bytes[4];
    ASSERT_EQ(machine->ConfigRead(PciAddress{0, 0, 5, 0}, 0x80, bytes, 4), 0u);
    ASSERT_EQ(machine->ConfigRead(PciAddress{0, 0, 5, 0}, 0x80, bytes, 4), 0u);
    EXPECT_EQ(LoadLittleEndian<uint32_t>(bytes), 2u);
    // What the model does not claim is the function's plain bytes.
    ASSERT_EQ(machine->ConfigRead(PciAddress{0, 0, 5, 0}, 0x84, bytes, 1), 0u);
    EXPECT_EQ(bytes[0], 0xaa);

    uint32_t error = 0;
    EXPECT_TRUE(SimDeviceBackend(machine).Open("/dev/counter", error));

    try {
        DescribedMachine("device counter\nend\n");
        ADD_FAILURE() << "a counter without 'at' was accepted";
    } catch (const MachineFormatError& e) {
        EXPECT_NE(std::string(e.what()).find("test.machine:1: counter needs 'at'"), std::string::npos) << e.what();
    }
}

// The scan-chain block as docs/machine-format.md shows it gives the entries as the text
// there says: one per read of the register, index above data, from 0 again after a 0 is
// written; the rest of a wider read is the function's own bytes.
TEST(SimDeviceModelTest, TheDocumentedScanChainBlockReadsAsDocumented)
{
    std::ifstream in(TestSourceDir() + "/docs/machine-format.md");
    std::stringstream doc;
    doc << in.rdbuf();
    const std::string text = doc.str();
    const std::size_t section = text.find("### `device scan-chain`");
    ASSERT_NE(section, std::string::npos) << "the scan-chain block is not documented";
    const std::size_t open = text.find("```\n", section);
    const std::size_t close = text.find("```", open + 4);
    ASSERT_LT(close, text.find("\n### ", section + 1));
    const std::string example = text.substr(open + 4, close - open - 4);
    for (const char* more : {"", "function 05:00.0\n bytes 0xba 5a a5\nend\n"}) {
        SCOPED_TRACE(more);
        auto machine = DescribedMachine(example + more);
        const PciAddress at{0, 5, 0, 0};
        auto read = [&](uint32_t length) {
            uint8_t bytes[4] = {};
            EXPECT_EQ(machine->ConfigRead(at, 0xb8, bytes, length), 0u);
            return LoadLittleEndian<uint32_t>(bytes);
        };
        const uint32_t above = *more != '\0' ? 0xa55a0000 : 0xffff0000;  // 0xba, 0xbb: the function's own
        EXPECT_EQ(read(2), 0x0001u);
        EXPECT_EQ(read(4), above | 0x0180u);
        EXPECT_EQ(read(2), 0x0200u);  // past the list: index 2, data 00
        const uint8_t nonzero[2] = {0x01, 0x00};
        ASSERT_EQ(machine->ConfigWrite(at, 0xb8, nonzero, 2), 0u);
        EXPECT_EQ(read(2), 0x0300u);
        const uint8_t zero[2] = {0, 0};
        ASSERT_EQ(machine->ConfigWrite(at, 0xb8, zero, 2), 0u);
        EXPECT_EQ(read(2), 0x0001u);
    }
}

}  // namespace
