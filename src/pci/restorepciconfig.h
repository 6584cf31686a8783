#pragma once
#include "pci/hotplugtest.h"

// Writes back the configuration a hot-plug slot device saved of its card; the device
// saves it afresh before every run, so a run writes back what its start found.
class RestorePciConfig : public HotplugOperatorTest<RestorePciConfig> {
public:
    RestorePciConfig() = default;
    explicit RestorePciConfig(Device* device);
    std::string GetClassName() const override { return "RestorePciConfig"; }
    bool Run(XmlObject& command) override;
};
