#pragma once
#include <cstdint>
#include <string>

#include "common/foundation/persistent.h"

// One of the maker's special PCI functions found on a bus, kept with its bus device.
class pcidevice : public Persistent {
public:
    std::uint32_t GetVersion() const override { return 0; }
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "pcidevice"; }
    Persistent* Clone() const override { return new pcidevice(*this); }

    std::int32_t bus = 0;
    std::int32_t device = 0;
    std::int32_t function = 0;
    std::int32_t vendorId = 0;
    std::int32_t deviceId = 0;
    std::int32_t subVendorId = 0;
    std::int32_t subsystemId = 0;
    std::int32_t slot = 0;
    std::int32_t kind = 0;  // 0, or the mark PCIBus::DoID gives the first record
    std::string text;
};

// The special function's mark: 2 for device 0005/subsystem 0001, 1 for 0041/0041 (both
// with the former brand's vendor id as vendor and subsystem vendor), 0 for anything else.
int SpecialFunctionKind(std::int32_t vendorId, std::int32_t deviceId, std::int32_t subVendorId,
                        std::int32_t subsystemId);
