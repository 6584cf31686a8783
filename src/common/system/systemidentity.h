#pragma once
#include <cstdint>
#include <string>

class XmlObject;

// Who this server is, from the SMBIOS document.

// The 16-bit system id: the last four hex digits of the type 195 "ServerSystemID", else
// the board product when it is written as hex digits followed by "h"; 0 when unknown.
std::uint16_t dvmGetMachineId();
// The product name of the system-information record; empty when there is none.
std::string dvmGetProductName();
// The id as "%X", or the product name when the id is 0 or cannot be read.
std::string dvmGetMachineOrProductId();
bool dvmIsMachineIdUnknown();
// The number after "G", "Gen" and the like in the product name; 0 when none.
int dvmGetServerGeneration();
// Whether the BIOS characteristics declare ACPI support.
bool dvmIsAcpiSupported();
// The running kernel's release, and whether it is at least the supported version.
std::string dvmGetKernelVersion();
bool dvmIsKernelVersionSupported();

// The same derivations from a given SMBIOS document, product name or kernel release.
std::uint16_t MachineIdOf(const XmlObject& document);
std::string ProductNameOf(const XmlObject& document);
bool AcpiSupportedIn(const XmlObject& document);
int ServerGenerationOf(const std::string& productName);
bool IsKernelVersionSupported(const std::string& release);

// The text as an unsigned 16-bit number in base, as a stream reads it: leading blanks
// skipped, reading stops at the first character that is not a digit; 0 when nothing
// can be read or the value does not fit.
std::uint16_t ParseUShort(const std::string& text, int base);
