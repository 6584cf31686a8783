#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// OEM strings read as the product identifier (type 11), the BIOS language (13) and the
// system boot status (32).
void DecodeProductIdInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBiosLanguageInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemBootInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
