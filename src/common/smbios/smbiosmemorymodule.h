#pragma once
#include <cstdint>
#include <string>

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// Memory controllers (type 5) and memory modules (type 6): shown only for tables older
// than 2.1, which declares both obsolete; a later table gets nothing for them.
void DecodeMemoryControllerInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);
void DecodeMemoryModuleInformation(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// Fills the process-wide memory type and speed names once, in the locale of that moment.
void InitMemoryTypeNames();

// A size code n as 2 to the power n MB ("8MB", "4GB"); 0 is the translated "Unknown".
std::string FormatMemorySize(uint8_t code);
// A module size byte: bank connection (bit 7) and size code (bits 6 to 0), or one of the
// three markers for an undeterminable, disabled or missing module.
std::string FormatMemoryModuleSize(uint8_t size);
