#pragma once
#include <cstdint>
#include <string>

// The maintenance switches and straps of servers that keep them in the management
// processor's scan chain, described as one XML document from the per-system
// configuration's "ScanChain" rules.

// The "scanChainData" document; whatever fails, the part gathered so far.
std::string dvmGetScanChainSwitchData();
// One scan-chain byte as a "structure" with a property per bit; failures of the read
// pass to the caller.
std::string dvmGetScanChainByte(std::uint32_t operation, std::uint8_t number);
// Whether the channel library loads and a channel can be created.
bool dvmIsBmuDriverLoaded();
