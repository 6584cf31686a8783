#pragma once
#include <map>
#include <vector>

#include "standins/sim/descriptionline.h"
#include "standins/sim/simmachine.h"

// Reads configuration bytes from the text `lspci -xxx` or `lspci -xxxx` prints: a line
// "[DDDD:]BB:DD.F description" per function, then lines "OFF: hh ... hh" of 16 bytes.
// Bytes the dump does not show read as zero. In a dump file, indented lines (the
// decoding `lspci -v` adds) are passed over; `inlineText` lines come trimmed from a
// description, where such text is an error. Adds each function to `into`; a function
// given twice is an error.
void ReadLspciDump(const std::vector<DescriptionLine>& lines, bool inlineText,
                   std::map<PciAddress, SimPciFunction>& into);
// The same for the whole text of a dump file, read line by line as it stands.
void ReadLspciDumpFile(const std::string& file, const std::string& content, std::map<PciAddress, SimPciFunction>& into);

// The function at `at`, created all zero when it is new; a machine holds at most
// kMaxFunctions of them (a whole domain; each some 300 bytes, and the configuration
// bytes up to the highest one set, at most 4 KB), beyond which `line` fails.
constexpr std::size_t kMaxFunctions = 65536;
SimPciFunction& FunctionAt(std::map<PciAddress, SimPciFunction>& functions, const PciAddress& at,
                           const DescriptionLine& line);

// "[DDDD:]BB:DD.F" as an address; false when the text is not one.
bool ParsePciAddress(const std::string& text, PciAddress& at);
