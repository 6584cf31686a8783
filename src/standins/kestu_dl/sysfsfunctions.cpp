/*
 * Builds summary records for the real machine's PCI functions from the sysfs tree below the given
 * root. Slot numbers are collected first into a map, then each directory under devices is parsed
 * by name and its attribute files are read one by one. An attribute that cannot be read gives 0
 * instead of an error, so a function stays listed with what is known. The records come in
 * directory order, which is unspecified; WritePciSummary sorts them.
 */
#include "standins/kestu_dl/sysfsfunctions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "standins/kestu_dl/pciids.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kIoResourceFlag = 0x100;  // IORESOURCE_IO

// A sysfs attribute such as "0x8086\n" as a number; 0 when missing.
unsigned long ReadHexAttribute(const fs::path& file)
{
    std::ifstream in(file);
    std::string text;
    in >> text;
    // Base 16 accepts the "0x" prefix, and the empty text left by a missing file converts to 0.
    return std::strtoul(text.c_str(), nullptr, 16);
}

std::uint32_t ReadBar0(const fs::path& config)
{
    std::ifstream in(config, std::ios::binary);
    unsigned char bytes[4] = {};
    in.seekg(0x10);
    // A failed open or seek makes this read fail as well, so one test covers them all and a short
    // file.
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return 0;
    // The register is little-endian: bytes 00 00 BC FE give 0xFEBC0000. The top byte is widened to
    // unsigned first, since shifting it as an int could reach the sign bit. Flag bits stay in the
    // value.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint32_t ReadFirstIoRange(const fs::path& resource)
{
    std::ifstream in(resource);
    std::string line;
    while (std::getline(in, line)) {
        unsigned long long start = 0, end = 0, flags = 0;
        // Each line holds start, end and flags in hexadecimal. A start of 0 is passed over as a
        // range without an assigned address, and the search goes on.
        if (std::sscanf(line.c_str(), "%llx %llx %llx", &start, &end, &flags) == 3 && (flags & kIoResourceFlag) != 0 &&
            start != 0)
            return static_cast<std::uint32_t>(start);
    }
    return 0;
}

// "0000:BB:DD" of every slot directory whose name is a number -> that number.
std::map<std::string, int> ReadSlots(const fs::path& slots)
{
    std::map<std::string, int> result;
    std::error_code ec;
    // With the error code given, a missing slots directory yields an empty range instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(slots, ec)) {
        char* end = nullptr;
        const std::string name = entry.path().filename().string();
        const long number = std::strtol(name.c_str(), &end, 10);
        std::ifstream in(entry.path() / "address");
        std::string address;
        // The whole name must be a number, so a directory called "5-1" is skipped.
        if (*end == '\0' && number > 0 && in >> address)
            result[address.substr(0, 10)] = static_cast<int>(number);
    }
    return result;
}

bool ParseAddress(const std::string& name, SummaryFunction& f)
{
    unsigned domain = 0, bus = 0, device = 0, function = 0;
    char tail = 0;
    // Exactly four conversions must succeed; a fifth means that text follows the function digit.
    // "0000:00:1f.2" gives bus 0, device 31, function 2.
    if (std::sscanf(name.c_str(), "%4x:%2x:%2x.%1x%c", &domain, &bus, &device, &function, &tail) != 4)
        return false;
    f.bus = static_cast<int>(bus);
    f.device = static_cast<int>(device);
    f.function = static_cast<int>(function);
    // The fields are filled even for another domain, so the caller must drop the record when this
    // is false.
    return domain == 0;
}

}  // namespace

std::vector<SummaryFunction> ReadSysfsFunctions(const std::string& root)
{
    std::vector<SummaryFunction> functions;
    const std::map<std::string, int> slots = ReadSlots(fs::path(root) / "slots");
    const PciIds& names = InstalledPciIds();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "devices", ec)) {
        SummaryFunction f;
        const std::string name = entry.path().filename().string();
        if (!ParseAddress(name, f))
            continue;
        const fs::path dir = entry.path();
        f.vendorId = static_cast<std::uint16_t>(ReadHexAttribute(dir / "vendor"));
        f.deviceId = static_cast<std::uint16_t>(ReadHexAttribute(dir / "device"));
        f.subVendorId = static_cast<std::uint16_t>(ReadHexAttribute(dir / "subsystem_vendor"));
        f.subsystemId = static_cast<std::uint16_t>(ReadHexAttribute(dir / "subsystem_device"));
        f.revisionId = static_cast<std::uint8_t>(ReadHexAttribute(dir / "revision"));
        const unsigned long classWord = ReadHexAttribute(dir / "class");
        // The class word holds class, subclass and programming interface, a byte each: 0x030200
        // gives class 03 and, after the narrowing cast, subclass 02.
        f.classCode = static_cast<std::uint8_t>(classWord >> 16);
        f.subClassCode = static_cast<std::uint8_t>(classWord >> 8);
        f.bar0 = ReadBar0(dir / "config");
        f.ioPortBase = ReadFirstIoRange(dir / "resource");
        // The first ten characters, such as "0000:03:00", leave out the function number, so all
        // functions of a device get the same slot.
        const auto slot = slots.find(name.substr(0, 10));
        f.slotNumber = slot != slots.end() ? slot->second : 0;
        f.caption = names.Caption(f.vendorId, f.deviceId, f.classCode, f.subClassCode);
        functions.push_back(f);
    }
    return functions;
}
