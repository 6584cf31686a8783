/*
 * Holds a PCI machine described as text and a googletest environment that installs it. SetUp
 * builds the machine from the text, and TearDown drops it once the last test has finished.
 */
#pragma once
// The simulated machine the in-process tests of the PCI component start with, in place
// before any test runs; a test may put another machine in its place.
#include <gtest/gtest.h>

#include <optional>

#include "support/testmachine.h"

// Function addresses are hexadecimal, so 80:00.0 is on bus 128. Bytes run upwards from the given
// offset, low byte first: 86 80 37 12 at 0x00 is vendor 0x8086, device 0x1237. The fourth byte at
// 0x0c is the BIST register at 0x0f: 0x83 is bit 7, self-test capable, with completion code 3.
inline constexpr const char* kBusTestMachine = R"(
# pcibus0: healthy
function 00:00.0
  bytes 0x00 86 80 37 12 06 00 00 00
end
# pcibus1: two functions whose self-test failed
function 01:00.0
  bytes 0x00 86 80 10 10 06 00 00 00
  bytes 0x0c 00 00 00 83
end
function 01:01.0
  bytes 0x00 86 80 11 10 06 00 00 00
  bytes 0x0c 00 00 00 81
end
# pcibus2: self-test capable, completed without error; memory decoding only
function 02:00.0
  bytes 0x00 86 80 12 10 02 00 00 00
  bytes 0x0c 00 00 00 80
end
# pcibus3: the byte reads of the identifier disagree with the dword reads
function 03:00.0
  reads 0x0 0x10138086 0x10138086 0x10138086 0x10138086 0x10148086
end
# pcibus6 and pcibus7: the identifier changes between reads; only reading word 0
# before word 1 (bus 6) and bytes 0 to 3 in turn (bus 7) gives the dword value back
function 06:00.0
  reads 0x0 0x12345678 0x12345678 0xaaaa5678 0x1234bbbb 0x12345678
end
function 07:00.0
  reads 0x0 0x12345678 0x12345678 0x12345678 0x12345678 0xffffff78 0xffff56ff 0xff34ffff 0x12ffffff
end
# pcibus4 has no function; pcibus5's function refuses every access
function 05:00.0
  refuse 5
end
# pcibus128
function 80:00.0
  bytes 0x00 86 80 15 10 01 00 00 00
end
)";

class PciMachineEnvironment : public ::testing::Environment {
public:
    void SetUp() override { machine_.emplace(DescribedMachine(kBusTestMachine, ".")); }
    void TearDown() override { machine_.reset(); }

private:
    // Empty outside SetUp and TearDown, so constructing the environment installs no machine.
    std::optional<ScopedMachine> machine_;
};
