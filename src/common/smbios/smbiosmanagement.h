#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// Management devices (type 34) and their components (35), the IPMI device through which
// the host reaches the management controller (38), and system power supplies (39).
void DecodeManagementDevice(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeManagementDeviceComponent(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeIpmiDeviceInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodePowerSupplyInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
