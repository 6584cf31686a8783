/*
 * Turns the two mapped-address structures, types 19 and 20, into XML records under the given
 * parent. Both decoders build a local record, add the header first, then read fixed offsets of the
 * structure and finally move the finished record into the parent. They share one helper for the
 * start and end addresses. Only the array record also works out a size in gigabytes, and that step
 * may add 64-bit addresses to the same record.
 */
#include "common/foundation/textutil.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosdecoder.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Both 32-bit addresses must hold this value before the 64-bit pair is used; one of them alone
// does not switch.
constexpr uint32_t kExtendedAddress = 0xFFFFFFFFu;
constexpr std::size_t kExtendedGuard = 0x17;
// The 32-bit addresses count kilobytes and the extended ones bytes, so each pair needs its own
// divisor.
constexpr float kKilobytesPerGigabyte = 1048576.0f;
constexpr float kBytesPerGigabyte = 1073741824.0f;

// Sixteen digits, the high double word first.
std::string FormatQword(uint64_t value)
{
    // %X takes an unsigned int, so the value is printed in two halves: 0x100000000 becomes
    // "0000000100000000".
    return FormatString("%08X%08X", static_cast<unsigned>(value >> 32), static_cast<unsigned>(value & 0xFFFFFFFFu));
}

// Translates the caption and the description itself, so callers pass the untranslated texts; the
// name goes through unchanged.
void AddByteWithDescription(XmlObject& record, const std::string& name, const char* caption, const char* description,
                            uint8_t value)
{
    AddSmbiosProperty(record, name, Translate(caption), Translate(description), value, std::string());
}

// The range in gigabytes; the extended addresses (bytes) replace the others when both
// of those are all ones and the structure holds them.
float AddArrayRange(XmlObject& record, const SmbiosStruct& s)
{
    const uint32_t start = s.Dword(0x04);
    const uint32_t end = s.Dword(0x08);
    // The end address belongs to the range, hence the + 1: start 0 and end 0x003FFFFF give
    // 0x400000 kilobytes, which is 4 GB.
    if (start != kExtendedAddress || end != kExtendedAddress || s.Length() <= kExtendedGuard)
        return static_cast<float>(end - start + 1u) / kKilobytesPerGigabyte;
    const uint64_t extendedStart = s.Qword(0x0F);
    const uint64_t extendedEnd = s.Qword(0x17);
    AddSmbiosProperty(record, "extendedStartAddress", Translate("Extended Starting Address"),
                      FormatQword(extendedStart));
    AddSmbiosProperty(record, "extendedEndAddress", Translate("Extended Ending Address"), FormatQword(extendedEnd));
    // The same inclusive count in bytes: 0 to 0x3FFFFFFFF is 0x400000000 bytes, or 16 GB.
    return static_cast<float>(extendedEnd - extendedStart + 1u) / kBytesPerGigabyte;
}

// Serves both decoders because types 19 and 20 keep these addresses at the same offsets. They are
// added as stored, even when they are all ones.
void AddStartAndEnd(XmlObject& record, const SmbiosStruct& s)
{
    AddHex32Property(record, "StartAddr", Translate("Starting Address"), s.Dword(0x04));
    AddHex32Property(record, "EndAddr", Translate("Ending Address"), s.Dword(0x08));
}

}  // namespace

void DecodeMemoryArrayMappedAddress(const SmbiosStruct& s, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Memory Array Mapped Address"), "MemArrayMapAddr", 19);
    AddStartAndEnd(record, s);
    AddHex16Property(record, "MemArrayHandle", Translate("Memory Array Handle"), s.Word(0x0C));
    AddByteWithDescription(record, "PartitionWidth", "Partition Width",
                           "Identifies the number of Memory Devices that form a single row of memory for the address "
                           "partition defined by this structure.",
                           s.Byte(0x0E));
    // This call also adds the extended addresses when they apply, so they enter the record ahead
    // of memoryRange.
    const double gigabytes = AddArrayRange(record, s);
    AddSmbiosProperty(record, "memoryRange", Translate("Mapped memory size"),
                      FormatString("%f ", gigabytes) + Translate("Gbytes"), FormatString("%f", gigabytes));
    parent.AddChild(std::move(record));
}

void DecodeMemoryDeviceMappedAddress(const SmbiosStruct& s, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, s, Translate("Memory Device Mapped Address"), "MemDeviceMapAddr", 20);
    AddStartAndEnd(record, s);
    // Here 0x0C holds the device handle and the array handle follows at 0x0E, whereas type 19 has
    // its array handle at 0x0C.
    AddHex16Property(record, "MemDeviceHandle", Translate("Memory Device Handle"), s.Word(0x0C));
    AddHex16Property(record, "MemArrayHandle", Translate("Memory Array Handle"), s.Word(0x0E));
    AddByteWithDescription(record, "PartitionRowPosition", "Partition Row Position",
                           "Identifies the position of the referenced Memory Device in a row of the address partition.",
                           s.Byte(0x10));
    AddByteWithDescription(record, "InterleavePosition", "Interleave Position",
                           "The position of the referenced Memory Device in an interleave.", s.Byte(0x11));
    AddByteWithDescription(record, "InterleaveDataDepth", "Interleave Data Depth",
                           "The maximum number of consecutive rows from the referenced Memory Device that are "
                           "accessed in a single interleaved transfer.",
                           s.Byte(0x12));
    parent.AddChild(std::move(record));
}
