#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/foundation/xmlobject.h"

// The per-system configuration: "sysconf.xml" (or its scrambled form "sysconf.dat") in
// the current directory, read again at every query. Its "SYSTEM" entries are keyed by
// the system id text of dvmGetMachineOrProductId; the entry "0000" is the default.

// A device a mezzanine slot is declared to hold.
struct MezzanineDevice {
    std::string name;
    std::uint8_t bus = 0;
    std::uint8_t device = 0;
    std::uint8_t config = 0;
};

// sysconf.xml when it exists, else sysconf.dat unscrambled, else the empty element.
XmlObject GetSysconf();

// This server's "SYSTEM" entry, or the empty element (failures are logged).
XmlObject GetUnprobedDeviceXml();
XmlObject GetDefaultUnprobedDeviceXml();
std::string GetUnprobedDeviceXmlString();
std::string GetDefaultUnprobedDeviceXmlString();

// The entry's "APPARATUS" of that name as XML text; empty when there is none.
std::string GetApparatusXml(const std::string& name);
std::string GetDefaultApparatusXml(const std::string& name);
bool dvmHasApparatus(const std::string& name);

// Whether the entry declares a UID light ("APPARATUS" with desc "UID light").
bool dvmDoesUIDDeviceExist();
// The "enable" switch of the "FRUPARSING" apparatus (0 when absent or empty) and of
// "LoadPreRequisite" (1 when absent or empty).
std::uint8_t dvmIsFruParsingEnabled();
std::uint8_t dvmIsLoadPreRequisiteEnabled();
bool dvmIsMezzanineSlotDeclared(std::uint8_t slot);
// Appends the devices declared for the mezzanine slot; true when there was one.
bool dvmGetMezzanineSlotDevices(std::uint8_t slot, std::vector<MezzanineDevice>& devices);
// The "enable" value of the first "VLMR" apparatus of the entry keyed by the machine id.
int dvmIsVlmrEnabled();

// The same lookups on a given configuration or entry.
XmlObject SystemEntry(const XmlObject& sysconf, const std::string& key);
std::string ApparatusXmlIn(const XmlObject& entry, const std::string& name);
bool UidDeviceIn(const XmlObject& entry);
std::uint8_t ApparatusSwitchIn(const XmlObject& entry, const std::string& name, std::uint8_t fallback);
bool MezzanineDevicesIn(const XmlObject& entry, std::uint8_t slot, std::vector<MezzanineDevice>& devices);
int VlmrEnabledIn(const XmlObject& sysconf, std::uint16_t machineId);

// The "slotNumber" of the sibling library's PCI summary for the function, 0 when none.
int dvmGetPciSlotNumberFromSummary(int bus, int device, int function);
