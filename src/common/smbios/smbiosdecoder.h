#pragma once
#include <cstdint>
#include <string>

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The shape of every per-type decoder: the structure (read only through its bounded
// view), its strings, the number of its strings plus one, and the document root. A
// decoder appends at most one record (and error elements before it) to the parent.
using SmbiosTypeDecoder = void (*)(const SmbiosStruct& structure, const SmbiosStringTable& strings, int stringCount,
                                   XmlObject& parent);

// The decoder of a structure type: the first row of the decoder table for that type, or
// DumpUnknownSmbiosStruct when the type has none.
SmbiosTypeDecoder FindSmbiosDecoder(uint8_t type);

// Standard types.
void DecodeBiosInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBaseBoardInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemEnclosure(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeProcessorInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeCacheInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodePortConnectorInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemSlots(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodePhysicalMemoryArray(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeMemoryDevice(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeMemoryArrayMappedAddress(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeMemoryDeviceMappedAddress(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// Text builders of the processor and cache records: the family name of a family code
// (names untranslated, "Unknown" and "Other (NNh)" translated); a cache-size word given
// as its low and high bytes ("1.5MB", "256KB"); the names of an SRAM-type byte's set bits.
std::string GetProcessorFamilyName(uint8_t family);
std::string FormatCacheSize(uint8_t low, uint8_t high);
std::string FormatSramTypes(uint8_t types);

// The maker's types 193 to 198.
void DecodeOtherRomInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSuperIOEnableDisable(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeServerSystemId(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOemSystemInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOemProcessorInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeManagementAgentInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// Every type without a decoder: the structure's bytes as a hex dump.
void DumpUnknownSmbiosStruct(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
