#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The maker's records 199 to 208: microcode patches, memory-module service data, the
// firmware access table, memory locations, ROM upgrade paths, the rack location, embedded
// ROM disk images, hot-plug memory, the hood sensor and the dual-channel memory mode.
void DecodeCpuMicrocodePatchSupport(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeServiceRequiredDimmSpdInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSalAccessTable(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeMemoryLocation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeUpgradeMigrationPathRomInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemRackLocator(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeEmbeddedRomVirtualDiskTable(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeHotPlugMemoryExtensions(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeHoodSensorExtensions(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeDualChannelMemoryMode(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
