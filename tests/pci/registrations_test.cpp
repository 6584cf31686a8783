/*
 * Proves that the persistent classes can be made again from their registered names: one table
 * holds the names, and one test hands each of them to ExpectMadeAgainFromItsName.
 */
#include <iterator>

#include "registrycheck.h"

namespace {

// Every persistent class of the component, by the name a persistence file carries.
constexpr const char* kRegisteredNames[] = {
    "PCITestComponent",
    "PCIBus",
    "pcidevice",
    "OptionPciCard",
    "HotPlugController",
    "hotplugslotdevice",
    "QUORVEL",
    "PciExpressCard",
    "PciRiserCard",
    "pciexpanderslotdevice",
    "ReadTest",
    "CommandRegTest",
    "StatusRegTest",
    "BISTTest",
    "OptionCardVerTest",
    "RestorePciConfig",
    "PCIHotplugTest",
    "HotplugLEDCountTest",
    "PCIHotplugLEDRandomTest",
    "PushbuttonHotplugTest",
    "PCIHotplugLEDTest",
    "PCIHotplugSlotPowerTest",
    "BurstReadCyclesTest",
    "BurstWriteCyclesTest",
    "PciExpressLaneSpeedTest",
    "ExpressWidthSpeedTest",
    "PciExpanderCardSlotTest",
};
// Pins the table's size, so a name dropped or added by accident stops the build.
static_assert(std::size(kRegisteredNames) == 27);

TEST(PciRegistrations, EveryClassIsMadeAgainFromItsName)
{
    for (const char* name : kRegisteredNames)
        ExpectMadeAgainFromItsName(name);
}

}  // namespace
