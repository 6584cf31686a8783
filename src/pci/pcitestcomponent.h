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

private:
    void FetchPciSummary();
};
