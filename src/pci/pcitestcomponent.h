#pragma once
#include <string>

#include "common/testframework/testcomponent.h"

// The library's test component: catalogs the PCI device classes the run mode offers and
// discovers the machine's PCI buses from the sibling library's PCI summary.
class PCITestComponent : public TestComponent {
public:
    PCITestComponent() = default;
    PCITestComponent(const PCITestComponent& other) = default;

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "PCITestComponent"; }
    Persistent* Clone() const override { return new PCITestComponent(*this); }

    void Start() override;
    std::string Catalog() override;
    std::string ID() override;

    // Adds one bus device per run of summary functions with the same bus number; the
    // answer is always empty.
    std::string pciDiscoveryGeneric();
    // Factory mode: the hot-plug controllers of configuration space, written to the
    // hot-plug data file, with one device for all of them.
    void HotplugPCIDiscovery();
    // Factory mode: the placeholder device of the expected option cards.
    void OptionPciCardDiscovery();
    // Factory mode: one card per function outside a bridge that carries a PCI Express
    // capability and sits in a numbered slot.
    void PciExpressCardDiscovery();
    // Factory mode: one slot device per slot of the hot-plug data file.
    void HotplugPCISlotDiscovery();
    // Factory mode: at most two riser cards, from the GPIO lines and this system's entry.
    void PciRiserCardDiscovery();
    // Factory mode: one expander slot device per expander apparatus of this system.
    void PciExpanderSlotDiscovery();

private:
    void FetchPciSummary();
};
