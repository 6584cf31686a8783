/*
 * Runs the PCI component's catalog and id commands. An id command fetches the PCI summary into
 * process-wide storage, drops the old devices, lets the discovery steps insert new ones and then
 * turns the device list into XML. Bus discovery always runs, the other device classes only in
 * factory mode. Several discoveries read the shared summary, so fetching has to come first, and
 * serializing the component streams that same summary.
 */
#include "pci/pcitestcomponent.h"

#include <cstdlib>
#include <memory>

#include "common/foundation/classregistry.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/pmrerror.h"
#include "common/foundation/ptstream.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/smbios/smbiosdocument.h"
#include "common/testframework/copyinplace.h"
#include "common/testframework/exports.h"
#include "pci/hotplugcontroller.h"
#include "pci/hotplugdatafile.h"
#include "pci/hotplugslotdevice.h"
#include "pci/pcibus.h"
#include "pci/pciexpanderslot.h"
#include "pci/pciexpresscard.h"
#include "pci/pcirisercard.h"
#include "pci/pcisummary.h"
#include "pci/quorvel.h"

PCITEST_REGISTER_CLASS(PCITestComponent)

namespace {

TestComponent* CreatePCITestComponent(const std::string& /*settings*/)
{
    return new PCITestComponent();
}

}  // namespace

PCITEST_REGISTER_COMPONENT(&CreatePCITestComponent)

namespace {

// A catalog entry: a temporary device of the class, captioned, described and dropped.
template <class DeviceClass>
void AppendCatalogEntry(XmlObject& catalog, const std::string& name, const std::string& caption)
{
    // The device exists only to produce its own catalog XML and is never inserted into the
    // component's device list.
    DeviceClass device(name);
    device.SetCaption(Translate(caption));
    catalog.AddChild(XmlObject(device.ToXml(true)));
}

// The text of a summary property read as a number; keeps value when it does not parse.
void ReadSummaryNumber(const std::string& text, int base, int& value)
{
    if (text.empty())
        return;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, base);
    // The whole text must be a number: "1f" in base 10 leaves value as it was, in base 16 it gives
    // 31.
    if (*end == '\0')
        value = static_cast<int>(parsed);
}

// The summary properties discovery reads of each function, in one pass.
enum SummaryField {
    kBusField,
    kVendorField,
    kDeviceIdField,
    kSubVendorField,
    kSubsystemField,
    kDeviceField,
    kFunctionField,
    kSlotField
};
const std::vector<std::string>& SummaryFieldNames()
{
    // Built once, on the first call, and shared by all later passes.
    static const std::vector<std::string> names = {"bus",         "vendorID", "deviceID", "subVendorID",
                                                   "subsystemID", "device",   "function", "slotNumber"};
    return names;
}

}  // namespace

void PCITestComponent::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    TestComponent::Serialize(stream, storing, version);
    // The summary goes last, after the base state. It belongs to the process and not to this
    // object, so reading a component back changes what every user of the summary sees.
    ProcessPciSummary().Serialize(stream, storing);
}

void PCITestComponent::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void PCITestComponent::Start()
{
    LoadMessageDomain("qrn");
    LoadMessageDomain("trelk");
}

std::string PCITestComponent::Catalog()
{
    XmlObject catalog;
    catalog.SetName("catResult");
    LogMessage("hotplug: Catalog().\n");
    AppendCatalogEntry<PCIBus>(catalog, "pcibus", "PCI Bus");
    // Outside factory mode the catalog offers the bus class alone, in line with the discoveries
    // that ID() runs.
    if (dvmIsFactory()) {
        AppendCatalogEntry<HotPlugController>(catalog, "HotplugController", "PCI Hotplug Controllers");
        AppendCatalogEntry<hotplugslotdevice>(catalog, "HOTPLUGPCISLOT", "PCI Hotplug Slot");
        AppendCatalogEntry<PciExpressCard>(catalog, "PciExpressCard", "PCIExpressCard");
        AppendCatalogEntry<PciRiserCard>(catalog, "RiserCard", "PCIRiserCard");
        AppendCatalogEntry<pciexpanderslotdevice>(catalog, "PCIEXSLOT", "PCI-Express Bus Expander Slot");
        AppendCatalogEntry<QUORVEL>(catalog, "QUORVELTESTCARD", "QUOR-VEL Test Card");
    }
    return catalog.ToString();
}

void PCITestComponent::FetchPciSummary()
{
    LogMessage("********************************* PCITestComponent::ID()\n");
    try {
        // Read where the sibling library holds it: a copy would double the peak.
        PciSummary fetched;
        dvmReadPCISummary([&fetched](const char* text) { fetched = PciSummary::FromText(text); });
        // Replaced only after the fetch and parse have succeeded. When a PmrError interrupts them,
        // the previous summary stays and discovery goes on with it.
        ProcessPciSummary() = std::move(fetched);
    } catch (const PmrError&) {
        LogMessage("catching a throw from dvmGetPCISummary()");
    }
}

std::string PCITestComponent::ID()
{
    LogMessage("Getting PCISummary\n");
    FetchPciSummary();
    // Clears the devices of an earlier id command, which would otherwise be listed again beside
    // the new ones. It follows the fetch, so an exception leaving the fetch keeps the old list.
    DeleteDevices();
    pciDiscoveryGeneric();
    // In factory mode the other device classes follow the buses in this order: hot-plug
    // controllers, option cards, PCI Express cards, riser cards, expander slots, the test
    // card, and last the hot-plug slots (they read the data file the controller discovery
    // has just written).
    if (dvmIsFactory()) {
        HotplugPCIDiscovery();
        OptionPciCardDiscovery();
        PciExpressCardDiscovery();
        PciRiserCardDiscovery();
        PciExpanderSlotDiscovery();
        QUORVELTestCardDiscovery(*this);
        HotplugPCISlotDiscovery();
    }

    XmlObject result;
    result.SetName("idResult");
    // Needs a name to last until the function returns; an unnamed temporary would end on this
    // line, before the loop.
    const HotplugDataFileScope oneLoadForEverySlot;
    for (Device* device : GetDevices()) {
        XmlObject element(device->ToXml(false));
        LogMessage("DeviceType = %s\n", device->GetDeviceType().c_str());
        if (device->GetDeviceType() == "PCIExpanderSlot") {
            LogMessage("Caption = %s\n", device->GetCaption().c_str());
            // An expander slot still captioned with the plain "Device" text is left out of the
            // result but stays in the device list.
            if (device->GetCaption() == Translate("Device"))
                continue;
        }
        result.AddChild(std::move(element));
    }
    // The devices that need the SMBIOS table are missing without it: a short list must
    // not pass for the whole machine.
    const std::string smbiosFailure = SmbiosFailureOfThisCommand();
    // The failure is added as a last child after the devices, so what was found is still returned.
    if (!smbiosFailure.empty())
        result.AddChild(XmlObject(PmrError(Translate("SMBIOS table not read"), smbiosFailure).ToString()));
    return result.ToString();
}

std::string PCITestComponent::pciDiscoveryGeneric()
{
    LogMessage("********************* PCITestComponent::pciDiscoveryGeneric\n");
    // Equal starting values mean that no bus is opened until a bus number has been read.
    int lastBus = -1;
    int bus = -1;
    // Declared outside the visitor, so a field that is empty or unreadable keeps the value of the
    // function before it.
    int vendorId = 0, deviceId = 0, subVendorId = 0, subsystemId = 0, device = 0, function = 0, slot = 0;
    std::unique_ptr<PCIBus> current;
    std::vector<std::string> fields;
    ProcessPciSummary().ForEachFunction([&](const XmlObject& child) {
        child.GetProperties(SummaryFieldNames(), fields);
        ReadSummaryNumber(fields[kBusField], 10, bus);
        // A change of number closes the current bus and opens the next. Functions on buses 0, 0, 1
        // give two devices: pcibus0 is inserted when bus 1 appears, pcibus1 after the walk. A bus
        // number that returns later would start another device, so this relies on functions being
        // grouped by bus.
        if (bus != lastBus) {
            if (current)
                InsertDevice(std::move(current));
            const std::string& busText = fields[kBusField];
            // The text is a valid number here, since bus changes only when it parses.
            current = std::make_unique<PCIBus>("pcibus" + busText);
            current->SetCaption(Translate("PCI Bus") + " " + busText);
            lastBus = bus;
        }
        if (!current)
            return;  // no bus number read yet: the function belongs to no bus
        ReadSummaryNumber(fields[kVendorField], 16, vendorId);
        ReadSummaryNumber(fields[kDeviceIdField], 16, deviceId);
        ReadSummaryNumber(fields[kSubVendorField], 16, subVendorId);
        ReadSummaryNumber(fields[kSubsystemField], 16, subsystemId);
        ReadSummaryNumber(fields[kDeviceField], 16, device);
        ReadSummaryNumber(fields[kFunctionField], 16, function);
        ReadSummaryNumber(fields[kSlotField], 16, slot);
        // Only functions with a nonzero kind are recorded on the bus; the others merely make their
        // bus exist.
        if (SpecialFunctionKind(vendorId, deviceId, subVendorId, subsystemId) != 0) {
            pcidevice record;
            record.bus = bus;
            record.device = device;
            record.function = function;
            record.vendorId = vendorId;
            record.deviceId = deviceId;
            record.subVendorId = subVendorId;
            record.subsystemId = subsystemId;
            record.slot = slot;
            // Records go in while the bus is still held here, before InsertDevice takes it.
            current->AddRecord(record);
        }
    });
    // The last bus has no successor to trigger its insertion. The pointer is null when no bus
    // number was read at all.
    if (current)
        InsertDevice(std::move(current));
    return "";
}
