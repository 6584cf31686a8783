#pragma once
#include <cstdint>

// PCI identifiers of the server maker's own parts. They are deployment values: set them
// for the machines the component ships with. Every reader takes them from here.
inline constexpr std::int32_t kMakerPciVendorId = 0x1F0A;
// The vendor id the maker's older parts carry (from before a change of brand).
inline constexpr std::int32_t kFormerBrandPciVendorId = 0x1F0B;

// Device ids of the maker's scan-chain parts, in the order they are looked for.
inline constexpr std::int32_t kScanChainDeviceIds[] = {0x00B2, 0x00B3, 0x00B4};
