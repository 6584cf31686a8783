#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// Memory errors in the 32-bit (type 18) and 64-bit (type 33) layouts, told apart by the
// structure's type; out-of-band remote access (30); boot integrity services (31).
void DecodeMemoryErrorInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOutOfBandRemoteAccess(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBootIntegrityServices(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
