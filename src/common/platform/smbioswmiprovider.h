#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/platform/wmiprovider.h"

// The WMI class of the raw SMBIOS table, answered from what the Linux kernel exports.
inline constexpr char kSmbiosWmiNamespace[] = "\\\\.\\root\\wmi";
inline constexpr char kSmbiosWmiQuery[] = "select * from MSSmBios_RawSMBiosTables";

// One object with "Size", "SMBiosData", "SmbiosMajorVersion" and "SmbiosMinorVersion",
// read at every query from `directory`'s DMI (the structure table) and
// smbios_entry_point. A missing or unknown table fails with kWmiGeneralFailure.
WmiProvider SysfsSmbiosProvider(std::string directory = "/sys/firmware/dmi/tables");

// The raw-table provider a process starts with: the kernel's tables on the real machine,
// none on a simulated one (it must not see the host's). The stand-in layer, which knows
// the machines, installs its factory when it is loaded; with none installed the query
// has no provider.
using WmiProviderFactory = WmiProvider (*)();
void InstallDefaultSmbiosWmiProvider(WmiProviderFactory factory);

// The version an entry point gives: "_SM_" (2.x) bytes 6 and 7, "_SM3_" (3.x) bytes 7
// and 8. False for anything else.
bool SmbiosEntryPointVersion(const std::vector<std::uint8_t>& entryPoint, std::uint8_t& major, std::uint8_t& minor);
