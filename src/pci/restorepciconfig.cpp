/*
 * Operator test that has its hot-plug slot device write back the saved configuration.
 */
#include "pci/restorepciconfig.h"

#include "common/foundation/classregistry.h"
#include "pci/hotplugslotdevice.h"

PCITEST_REGISTER_CLASS(RestorePciConfig)

RestorePciConfig::RestorePciConfig(Device* device)
    : HotplugOperatorTest("RestorePciConfig", device, "Restore PCI configuration",
                          "Restore PCI configuration of card installed in hotplug slot")
{}

bool RestorePciConfig::Run(XmlObject& /*command*/)
{
    // With no device, or one of another type, nothing is restored and the run still returns true.
    if (auto* slot = dynamic_cast<hotplugslotdevice*>(GetDevice()))
        slot->RestoreConfig();
    return true;
}
