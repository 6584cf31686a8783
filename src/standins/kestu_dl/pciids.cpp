/*
 * Parses the pci.ids text into vendor and device name tables and makes captions from them. The
 * parser remembers the latest vendor line, since device lines carry only their own identifier and
 * belong to the vendor above them.
 */
#include "standins/kestu_dl/pciids.h"

#include <cstdlib>
#include <fstream>
#include <istream>

#include "common/foundation/textutil.h"

namespace {

// "hhhh  name" -> (hhhh, name); false for anything else.
bool SplitEntry(const std::string& line, std::size_t indent, std::uint16_t& id, std::string& name)
{
    if (line.size() < indent + 6 || line.compare(indent + 4, 2, "  ") != 0)
        return false;
    char* end = nullptr;
    const std::string digits = line.substr(indent, 4);
    id = static_cast<std::uint16_t>(std::strtoul(digits.c_str(), &end, 16));
    // All four characters must be hexadecimal. This is also what turns away a class line: in "C 02
    // name" the conversion stops at the blank after C, so the caller sees no vendor.
    if (*end != '\0')
        return false;
    name = line.substr(indent + 6);
    return true;
}

}  // namespace

PciIds::PciIds(std::istream& in)
{
    std::string line;
    std::uint16_t vendor = 0;
    bool inVendor = false;
    while (std::getline(in, line)) {
        std::uint16_t id = 0;
        std::string name;
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] != '\t') {
            // Vendor lines; the class section ("C xx  name") ends the vendors.
            inVendor = SplitEntry(line, 0, id, name);
            if (!inVendor && line[0] == 'C')
                break;
            if (inVendor)
                vendors_[vendor = id] = name;
        } else if (inVendor && line.size() > 1 && line[1] != '\t' && SplitEntry(line, 1, id, name)) {
            // Lines with two tabs, the subsystem entries, never get here, and neither do devices
            // below a malformed vendor line.
            devices_[{vendor, id}] = name;
        }
    }
}

std::string PciIds::Caption(std::uint16_t vendor, std::uint16_t device, std::uint8_t classCode,
                            std::uint8_t subClassCode) const
{
    const auto v = vendors_.find(vendor);
    const auto d = devices_.find({vendor, device});
    // A known vendor alone is not enough: 8086:1237 of class 06, subclass 00 without a device
    // entry becomes "PCI device 8086:1237 (class 0600)".
    if (v != vendors_.end() && d != devices_.end())
        return v->second + " " + d->second;
    return FormatString("PCI device %04X:%04X (class %02X%02X)", vendor, device, classCode, subClassCode);
}

const PciIds& InstalledPciIds()
{
    static const PciIds ids = [] {
        for (const char* path : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
            // The first path that opens is used, and the second is then not tried.
            std::ifstream in(path);
            if (in)
                return PciIds(in);
        }
        return PciIds();
    }();
    return ids;
}
