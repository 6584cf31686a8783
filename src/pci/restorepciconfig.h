#pragma once
#include "pci/pcitest.h"

// Writes back the configuration a hot-plug slot device saved of its card; the device
// saves it afresh before every run, so a run writes back what its start found.
class RestorePciConfig : public PciTest<RestorePciConfig> {
public:
    RestorePciConfig() = default;
    explicit RestorePciConfig(Device* device);
    std::string GetClassName() const override { return "RestorePciConfig"; }
    bool IsExclusive() const override { return true; }
    bool Run(XmlObject& command) override;
};
