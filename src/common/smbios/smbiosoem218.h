#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The maker's records 218, 220 to 222, 224, 228, 230 and 236 (219 has its own file):
// record invalidation, logical processors, embedded iSCSI controllers' MAC addresses,
// factory information, the TPM, I2C segments, power supplies and backplane FRUs.
void DecodeSmbiosRecordInvalidation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeLogicalProcessorMapping(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeEmbeddedIscsiMacAddresses(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeFactoryInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeTpmInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeI2CSegmentMapping(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeOemPowerSupply(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeBackplaneFruInfo(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
