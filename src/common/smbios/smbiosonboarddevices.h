#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// On-board devices (type 10), system configuration options (type 12) and group
// associations (type 14): records whose properties repeat once per listed entry.
void DecodeOnBoardDevicesInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemConfigurationOptions(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeGroupAssociations(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
