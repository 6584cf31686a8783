#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>

// Vendor and device names from a pci.ids file.
class PciIds {
public:
    PciIds() = default;
    explicit PciIds(std::istream& in);

    // "Vendor Device" where both are known, else a generic text with the identifiers.
    std::string Caption(std::uint16_t vendor, std::uint16_t device, std::uint8_t classCode,
                        std::uint8_t subClassCode) const;

private:
    std::map<std::uint16_t, std::string> vendors_;
    std::map<std::pair<std::uint16_t, std::uint16_t>, std::string> devices_;
};

// The names of the system's pci.ids (empty when none is installed); read once.
const PciIds& InstalledPciIds();
