/*
 * Reads an SMBIOS entry point from raw bytes and writes its fields to the document root. Parsing
 * picks a layout by the anchor text, checks the size once and then reads fixed offsets. Both
 * layouts fill the same struct, whose is64 flag later decides which properties are printed.
 * Printing also hands the version to SetSmbiosVersion, so code that relies on that version has to
 * run afterwards.
 */
#include "common/smbios/smbiosentrypoint.h"

#include <cstring>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosfields.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosversion.h"

namespace {

// The sizes cover each offset read below: the 32-bit parser's last field ends at 0x1E, the 64-bit
// parser's at exactly 0x18.
constexpr std::size_t kEntryPoint32Size = 0x1F;
constexpr std::size_t kEntryPoint64Size = 0x18;

bool HasAnchor(std::span<const uint8_t> bytes, const char* anchor)
{
    const std::size_t n = std::strlen(anchor);
    // The size test comes first so that the comparison stays inside the span.
    return bytes.size() >= n && std::memcmp(bytes.data(), anchor, n) == 0;
}

// Needs kEntryPoint32Size readable bytes, since the field readers check nothing.
SmbiosEntryPoint Parse32(const uint8_t* p)
{
    SmbiosEntryPoint ep;
    ep.checksum = p[0x04];
    ep.length = p[0x05];
    ep.major = p[0x06];
    ep.minor = p[0x07];
    ep.maxStructureSize = ReadU16(p, 0x08);
    ep.revision = p[0x0A];
    ep.tableLength = ReadU16(p, 0x16);
    ep.tableAddress = ReadU32(p, 0x18);
    ep.structCount = ReadU16(p, 0x1C);
    return ep;
}

// Needs kEntryPoint64Size readable bytes. The structure count and maximum structure size keep
// their zero defaults.
SmbiosEntryPoint Parse64(const uint8_t* p)
{
    SmbiosEntryPoint ep;
    ep.is64 = true;
    ep.checksum = p[0x05];
    ep.length = p[0x06];
    ep.major = p[0x07];
    ep.minor = p[0x08];
    ep.revision = p[0x0A];
    ep.tableLength = ReadU32(p, 0x0C);
    ep.tableAddress = ReadU64(p, 0x10);
    return ep;
}

void AddNumber(XmlObject& root, const char* name, const char* caption, uint32_t value)
{
    AddSmbiosProperty(root, name, Translate(caption), value);
}

}  // namespace

std::optional<SmbiosEntryPoint> ParseSmbiosEntryPoint(std::span<const uint8_t> bytes)
{
    if (HasAnchor(bytes, "_SM_") && bytes.size() >= kEntryPoint32Size)
        return Parse32(bytes.data());
    if (HasAnchor(bytes, "_SM3_") && bytes.size() >= kEntryPoint64Size)
        return Parse64(bytes.data());
    return std::nullopt;
}

void PrintSmbiosEntryPoint(const SmbiosEntryPoint& ep, XmlObject& root)
{
    AddNumber(root, "checksum", "Checksum", ep.checksum);
    AddNumber(root, "entryPointLength", "Entry Point Length", ep.length);
    AddNumber(root, "majorVersion", "Major Version", ep.major);
    AddNumber(root, "minorVersion", "Minor Version", ep.minor);
    if (!ep.is64)
        AddNumber(root, "maxStructureSize", "Max Structure Size", ep.maxStructureSize);
    AddNumber(root, "entryPointRev", "Entry Point Revision", ep.revision);
    AddNumber(root, "structTableLen", "Structure Table Length", ep.tableLength);
    // The address goes out as text because AddNumber would cut it to 32 bits: 0x100000000 has to
    // print as 4294967296.
    if (ep.is64)
        AddSmbiosProperty(root, "structTableAddr", Translate("Structure Table Address"),
                          std::to_string(ep.tableAddress));
    else
        AddNumber(root, "structTableAddr", "Structure Table Address", static_cast<uint32_t>(ep.tableAddress));
    if (!ep.is64)
        AddNumber(root, "structCount", "Structure Count", ep.structCount);
    SetSmbiosVersion(ep.major, ep.minor);
}
