#pragma once
#include <cstdint>

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The shape of every per-type decoder: the structure (read only through its bounded
// view), its strings, the number of its strings plus one, and the document root. A
// decoder appends at most one record (and error elements before it) to the parent.
using SmbiosTypeDecoder = void (*)(const SmbiosStruct& structure, const SmbiosStringTable& strings,
                                   int stringCount, XmlObject& parent);

// The decoder of a structure type: the first row of the decoder table for that type, or
// DumpUnknownSmbiosStruct when the type has none.
SmbiosTypeDecoder FindSmbiosDecoder(uint8_t type);

// Standard types.
void DecodeBiosInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBaseBoardInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemEnclosure(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// The maker's types 193 to 198.
void DecodeOtherRomInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSuperIOEnableDisable(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeServerSystemId(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOemSystemInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOemProcessorInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeManagementAgentInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// Every type without a decoder: the structure's bytes as a hex dump.
void DumpUnknownSmbiosStruct(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
