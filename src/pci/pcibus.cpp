/*
 * Represents one PCI bus, keeping its records of special functions and attaching the bus register
 * tests when it is identified.
 */
#include "pci/pcibus.h"

#include "common/foundation/classregistry.h"
#include "common/foundation/streamfield.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/runmodes.h"
#include "common/testframework/copyinplace.h"
#include "pci/bustests.h"

PCITEST_REGISTER_CLASS(PCIBus)

PCIBus::PCIBus(const PCIBus& other) : Device(other) {}

PCIBus::PCIBus(const std::string& name) : Device(name, false) {}

void PCIBus::Serialize(ptstream& stream, bool storing, std::uint32_t version)
{
    Device::Serialize(stream, storing, version);
    // The records follow the Device part, and loading must read them in that same order.
    StreamObjects(stream, storing, records_);
}

void PCIBus::CopyFrom(const Persistent& other)
{
    CopyInPlace(*this, other);
}

void PCIBus::DoID(XmlObject& element, bool catalog)
{
    element.SetAttribute("category", Translate("System") + "|" + Translate("PCI"));
    element.SetAttribute("caption", GetCaption());
    element.SetAttribute("description", GetDescription());
    // The mark goes into the stored record itself; front() on an empty vector is undefined, hence
    // the check.
    if (!records_.empty()) {
        pcidevice& first = records_.front();
        first.kind = SpecialFunctionKind(first.vendorId, first.deviceId, first.subVendorId, first.subsystemId);
    }
    // The read test is left out in just one case: online and not in factory mode.
    if (dvmIsFactory() || !dvmIsOnline())
        AddTestWithXml(new ReadTest(this), element);
    AddTestWithXml(new CommandRegTest(this), element);
    AddTestWithXml(new StatusRegTest(this), element);
    if (catalog)
        AddTestWithXml(new BISTTest(this), element);
}
