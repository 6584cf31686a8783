#pragma once

#include <string>

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The maker's records 209 to 217: embedded network controllers' MAC addresses, power
// consumption, processor thermal control, the 64-bit BIOS service, environment-variable
// storage, server event-log support, replacement thresholds, firmware versions and
// processor diode offsets.
void DecodeEmbeddedNicMacAddresses(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodePowerConsumption(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeProcessorTControlInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBios64ServiceInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSmbiosEnvironmentSupport(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeXevSupportEntry(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeShaftReplacementInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeVersionIndicatorRecord(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeProcessorDiodeOffset(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// The MAC address list of records 209 and 221: 8-byte entries from offset 4 (PCI location,
// bus, six address bytes), each under the given count and entry captions.
struct MacAddressListCaptions {
    const char* countName;
    const char* countCaption;
    const char* entryCaption;
};
void AddMacAddressList(XmlObject& record, const SmbiosStruct& structure, const MacAddressListCaptions& captions);
