#pragma once
#include <string>
#include <vector>

#include "common/testframework/device.h"
#include "pci/pcidevice.h"

// One PCI bus of the machine, named "pcibus" and its number; the register tests run on
// it. It keeps a record of each of the maker's special functions on the bus.
class PCIBus : public Device {
public:
    PCIBus() = default;
    PCIBus(const PCIBus& other);  // the Device part only: the copy has no records
    explicit PCIBus(const std::string& name);

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "PCIBus"; }
    Persistent* Clone() const override { return new PCIBus(*this); }
    std::string GetDeviceType() const override { return "PCI"; }
    void DoID(XmlObject& element, bool catalog) override;

    void AddRecord(const pcidevice& record) { records_.push_back(record); }
    const std::vector<pcidevice>& GetRecords() const { return records_; }

private:
    std::vector<pcidevice> records_;
};
