#pragma once
#include <cstdint>
#include <string>

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// Portable battery (type 22), system reset (23), hardware security (24) and system power
// controls (25).
void DecodePortableBattery(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeAutomaticSystemReset(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeHardwareSecurity(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeSystemPowerControls(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// The byte's two nibbles as characters from '0' on (so Ah to Fh give ':' to '?'),
// followed by the separator unless it is 0.
std::string FormatBcdByte(uint8_t byte, char separator);
