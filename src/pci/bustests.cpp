/*
 * Checks configuration registers of the functions present on one PCI bus, in four tests that
 * differ in the register they look at and in how they end a walk. Each run takes the bus number
 * from the command and hands WalkPresentFunctions a visitor, whose return value decides whether
 * the walk goes on. Register numbers passed to the config reads count in units of the access
 * width, so dword 1 starts at byte offset 4.
 */
#include "pci/bustests.h"

#include <cstdint>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/hwaccess/pciconfig.h"
#include "pci/buswalk.h"

PCITEST_REGISTER_CLASS(ReadTest)
PCITEST_REGISTER_CLASS(CommandRegTest)
PCITEST_REGISTER_CLASS(StatusRegTest)
PCITEST_REGISTER_CLASS(BISTTest)

namespace {

// Runs walk; a PmrError passes, any other failure becomes the test's own caption.
template <class Walk>
auto WithCatchAll(const char* caption, Walk walk)
{
    try {
        return walk();
    } catch (const PmrError&) {
        // This handler must stand before the catch-all, which would otherwise replace the specific
        // error with the general caption.
        throw;
    } catch (...) {
        FailPciTest(caption);
    }
}

// Low part first: a register that changes between reads shows the order in the log.
std::uint32_t WordsOf(const PresentFunction& f)
{
    const std::uint32_t low = dvmGetPciConfigWORD(f.bus, f.device, f.function, 0);
    const std::uint32_t high = dvmGetPciConfigWORD(f.bus, f.device, f.function, 1);
    // Word 0 of 0x5678 and word 1 of 0x1234 give 0x12345678, the same layout as the dword read.
    return high * 65536u + low;
}

std::uint32_t BytesOf(const PresentFunction& f)
{
    std::uint32_t value = 0;
    for (int offset = 0; offset < 4; ++offset)
        value |= static_cast<std::uint32_t>(dvmGetPciConfigBYTE(f.bus, f.device, f.function, offset)) << (8 * offset);
    return value;
}

}  // namespace

ReadTest::ReadTest(Device* device)
    : PciTest("ReadTest", device, "Read Test", "This test verifies the PCI bus by reading all PCI devices.", true)
{}

bool ReadTest::Run(XmlObject& command)
{
    const int bus = BusNumberOfCommand(command);
    return WithCatchAll("PCI bus read invalid data", [bus] {
        // Stays true when the walk finds no function, so an empty bus passes this test.
        bool agreed = true;
        WalkPresentFunctions(bus, [&agreed](const PresentFunction& f) {
            const std::uint32_t words = WordsOf(f);
            if (words != f.venDevId) {
                LogMessage(" PCI Read Test Failed! Configuration %08x != %08x\n", f.venDevId, words);
                // The assignment's value, false, also stops the walk, so only the first mismatch
                // is logged.
                return agreed = false;
            }
            const std::uint32_t bytes = BytesOf(f);
            if (bytes != f.venDevId) {
                LogMessage(" PCI Read Test Failed (BYTE READ)! Configuration %08x != %08x\n", f.venDevId, bytes);
                return agreed = false;
            }
            return true;
        });
        return agreed;
    });
}

CommandRegTest::CommandRegTest(Device* device)
    : PciTest("CommandRegTest", device, "Command Register Test",
              "This test verifies the first 2 bits of Command Register as to check whether device "
              "is enabled or not.",
              false)
{}

bool CommandRegTest::Run(XmlObject& command)
{
    constexpr const char* kFailed = "Command Register test failed for the PCI device";
    LogMessage("\nRunning  Command Reg Test\n");
    const int bus = BusNumberOfCommand(command);
    const int present = WithCatchAll(kFailed, [bus] {
        return WalkPresentFunctions(bus, [](const PresentFunction& f) {
            // Dword 1 holds the command register in its low half; bit 0 enables I/O space and bit
            // 1 memory space, so either one is enough to pass.
            const std::uint32_t commandReg = dvmGetPciConfigDWORD(f.bus, f.device, f.function, 1);
            if ((commandReg & 0x3u) != 0)
                return true;
            LogMessage("\nPCI Command Register Test Failed for venDevID: %08x", f.venDevId);
            LogMessage("Command Register Test error = %d\n", 0);
            FailPciTest("I/O and Memory spaces are disabled.");
        });
    });
    // A bus without a present function counts as a failure here, unlike in the other three tests.
    if (present == 0)
        FailPciTest(kFailed);
    return true;
}

StatusRegTest::StatusRegTest(Device* device)
    : PciTest("StatusRegTest", device, "Status Register Test",
              "This test verifies the Signalled System Error and Parity Error/Warning for the PCI "
              "device",
              false)
{}

bool StatusRegTest::Run(XmlObject& command)
{
    LogMessage("\nRunning  Status Reg Test\n");
    const int bus = BusNumberOfCommand(command);
    try {
        WalkPresentFunctions(bus, [](const PresentFunction& f) {
            const std::uint32_t status = dvmGetPciConfigDWORD(f.bus, f.device, f.function, 1) >> 16;
            const std::uint32_t commandReg = dvmGetPciConfigDWORD(f.bus, f.device, f.function, 1) & 0xFFFFu;
            // System error is tested first, so a function with both bits 14 and 15 set is reported
            // as a system error.
            if (status & (1u << 14))
                throw Serr{};
            LogMessage("\nNo Signalled system Error for the PCI Device of venDevID: %08x", f.venDevId);
            if (status & (1u << 15)) {
                // Bit 6 of the command register is the parity error response: with it set, a
                // detected parity error is reported as an error, without it as a warning. Both end
                // the walk and fail the test.
                if (commandReg & (1u << 6)) {
                    LogMessage("\n PCI Device Parity Error for venDevID: %08x", f.venDevId);
                    throw PerrErr{};
                }
                LogMessage("\n PCI Device Parity Warning for venDevID: %08x", f.venDevId);
                throw PerrWarn{};
            }
            LogMessage("\n PCI Device No Parity Error");
            return true;
        });
    } catch (const Serr&) {
        FailPciTest("Signalled System Error for PCI device");
    } catch (const PerrErr&) {
        FailPciTest("Parity Error for PCI device");
    } catch (const PerrWarn&) {
        FailPciTest("Parity Warning for PCI device");
    }
    return true;
}

BISTTest::BISTTest(Device* device)
    : PciTest("BISTTest", device, "BIST Test", "This Test checks for the BIST errors in the PCI device.", false)
{}

bool BISTTest::Run(XmlObject& command)
{
    constexpr const char* kFailed = "BIST errors detected for the PCI device";
    LogMessage("\nRunning  BIST Test\n");
    const int bus = BusNumberOfCommand(command);
    const bool failed = WithCatchAll(kFailed, [bus] {
        bool any = false;
        WalkPresentFunctions(bus, [&any](const PresentFunction& f) {
            const std::uint32_t dword3 = dvmGetPciConfigDWORD(f.bus, f.device, f.function, 3);
            // The top byte of dword 3 is the BIST register; its low four bits are the completion
            // code, where 0 means passed. A dword of 0x02000000 gives code 2, a failure.
            if (((dword3 >> 24) & 0x0Fu) != 0) {
                LogMessage("\nPCI Device BIST Failure for venDevId: %08x", f.venDevId);
                any = true;
            }
            // The walk goes on after a failure, so each failing function gets its own log line
            // before the test fails once.
            return true;
        });
        return any;
    });
    if (failed)
        FailPciTest(kFailed);
    return true;
}
