#include <gtest/gtest.h>

#include "common/foundation/ptstream.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/makerids.h"
#include "pci/pcibus.h"
#include "pci/pcisummary.h"
#include "pci/pcitestcomponent.h"
#include "support/scopedsetting.h"

namespace {

struct Function {
    std::string bus;
    int vendor = 0x8086, device = 0x1234, subVendor = 0x8086, subsystem = 0x0001;
};

std::string Summary(const std::vector<Function>& functions)
{
    std::string text = "<pciSummary>";
    for (const Function& f : functions)
        text += "<structure name='pciDevice'><property name='bus' value='" + f.bus + "'/>" +
                FormatString(
                    "<property name='vendorID' value='%04X'/><property name='deviceID' value='%04X'/>"
                    "<property name='subVendorID' value='%04X'/><property name='subsystemID' value='%04X'/>",
                    f.vendor, f.device, f.subVendor, f.subsystem) +
                "<property name='device' value='3'/><property name='function' value='1'/>"
                "<property name='slotNumber' value='7'/></structure>";
    return text + "</pciSummary>";
}

std::vector<std::string> Names(const TestComponent& component)
{
    std::vector<std::string> names;
    for (const Device* device : component.GetDevices())
        names.push_back(device->GetName() + "|" + device->GetCaption());
    return names;
}

TEST(PciDiscovery, OneBusDevicePerRunOfTheSameBus)
{
    const ScopedValue summaryGuard(ProcessPciSummary());
    PCITestComponent component;
    ProcessPciSummary() = PciSummary::FromText(Summary({{"0"}, {"0"}, {"2"}, {"2"}, {"5"}}));
    EXPECT_EQ(component.pciDiscoveryGeneric(), "");
    EXPECT_EQ(Names(component),
              (std::vector<std::string>{"pcibus0|PCI Bus 0", "pcibus2|PCI Bus 2", "pcibus5|PCI Bus 5"}));
    for (const Device* device : component.GetDevices())
        EXPECT_TRUE(static_cast<const PCIBus*>(device)->GetRecords().empty());

    PCITestComponent empty;
    ProcessPciSummary() =
        PciSummary::FromText("<error>Failed to load GetPCISummary function in kestu_dl.dll!!!</error>");
    empty.pciDiscoveryGeneric();
    EXPECT_TRUE(empty.GetDevices().empty());

    PCITestComponent noBus;  // functions before the first readable bus number belong to none
    ProcessPciSummary() = PciSummary::FromText(Summary({{"x"}, {"1"}}));
    noBus.pciDiscoveryGeneric();
    EXPECT_EQ(Names(noBus), (std::vector<std::string>{"pcibus1|PCI Bus 1"}));
}

TEST(PciDiscovery, SpecialFunctionsAreRecordedAndTheFirstMarked)
{
    const ScopedValue summaryGuard(ProcessPciSummary());
    const int former = kFormerBrandPciVendorId;
    PCITestComponent component;
    ProcessPciSummary() = PciSummary::FromText(Summary({
        {"3", former, 0x0041, former, 0x0041},
        {"3", former, 0x0005, former, 0x0001},
        {"3", former, 0x0005, 0x8086, 0x0001},  // another subsystem vendor: no record
        {"4", 0x8086, 0x0005, 0x8086, 0x0001},
    }));
    component.pciDiscoveryGeneric();
    ASSERT_EQ(component.GetDevices().size(), 2u);
    auto* bus3 = static_cast<PCIBus*>(component.FindDevice("pcibus3"));
    ASSERT_NE(bus3, nullptr);
    ASSERT_EQ(bus3->GetRecords().size(), 2u);
    EXPECT_EQ(bus3->GetRecords()[0].deviceId, 0x0041);
    EXPECT_EQ(bus3->GetRecords()[0].device, 3);
    EXPECT_EQ(bus3->GetRecords()[0].function, 1);
    EXPECT_EQ(bus3->GetRecords()[0].slot, 7);
    EXPECT_EQ(bus3->GetRecords()[0].kind, 0);

    XmlObject element("<device/>");
    bus3->DoID(element, false);
    EXPECT_EQ(bus3->GetRecords()[0].kind, 1);
    EXPECT_EQ(bus3->GetRecords()[1].kind, 0);  // later records are not marked

    // The records travel with the device.
    optstream out;
    out.WritePointer(bus3);
    out.Close();
    iptstream in(out.Bytes(), StreamSource::Memory);
    Persistent* restored = nullptr;
    in.ReadPointer(restored);
    std::unique_ptr<Persistent> owner(restored);
    auto* copy = dynamic_cast<PCIBus*>(restored);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), "pcibus3");
    ASSERT_EQ(copy->GetRecords().size(), 2u);
    EXPECT_EQ(copy->GetRecords()[0].kind, 1);
    EXPECT_EQ(copy->GetRecords()[1].deviceId, 0x0005);
}

TEST(PciDiscovery, ARestoredComponentBringsBackItsDevicesAndTheSummary)
{
    const ScopedValue summaryGuard(ProcessPciSummary());
    PCITestComponent component;
    const std::string summary = Summary({{"0"}, {"7"}});
    ProcessPciSummary() = PciSummary::FromText(summary);
    component.pciDiscoveryGeneric();
    optstream out;
    out.WritePointer(&component);
    out.Close();

    ProcessPciSummary() = PciSummary::FromText("<later/>");
    iptstream in(out.Bytes(), StreamSource::Memory);
    Persistent* restored = nullptr;
    in.ReadPointer(restored);
    std::unique_ptr<Persistent> owner(restored);
    auto* copy = dynamic_cast<PCITestComponent*>(restored);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Names(*copy), (std::vector<std::string>{"pcibus0|PCI Bus 0", "pcibus7|PCI Bus 7"}));
    EXPECT_EQ(ProcessPciSummary().Tree().ToString(), XmlObject(summary).ToString());
}

}  // namespace
