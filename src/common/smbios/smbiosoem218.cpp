/*
 * Turns eight kinds of maker-specific SMBIOS record into child nodes of an XML document. Each
 * decoder fills a local XmlObject with the common header attributes, adds what it reads at fixed
 * byte offsets, and moves the object into the parent as its last step, so every property must be
 * added before that. Plain byte fields are driven by small offset tables and two kinds carry the
 * header alone. Of the two kinds with lists, processor mapping walks its entries here, while MAC
 * addresses go through a helper shared with record 209. No state is kept between calls.
 */
#include "common/smbios/smbiosoem218.h"

#include <cstdint>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosoem209.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// Bytes in one entry of record 220: APIC ID at +0, a 16-bit handle at +1, core at +3 and thread at
// +4. The fit check and the loop's stride both use it, so they cannot drift apart.
constexpr std::size_t kLogicalProcessorSize = 5;

// One row of a record's layout: the byte's offset from the start of the structure, then the XML
// property name and the caption shown for it.
struct ByteField {
    std::size_t offset;
    const char* name;
    const char* caption;
};

// Properties are added in table order, not offset order, so moving a row changes the resulting
// document. The span only borrows the caller's array for the length of the call.
void AddByteFields(XmlObject& record, const SmbiosStruct& structure, std::span<const ByteField> fields)
{
    for (const ByteField& field : fields)
        AddNumberProperty(record, field.name, field.caption, structure.Byte(field.offset));
}

// A record of header attributes alone.
void AddHeaderOnlyRecord(XmlObject& parent, const SmbiosStruct& structure, const char* caption, const char* prefix,
                         int type)
{
    XmlObject record;
    // The caption is translated here, so callers pass plain English text; the other decoders
    // translate it themselves before the header call.
    AddSmbiosStructureHeader(record, structure, Translate(caption), prefix, type);
    parent.AddChild(std::move(record));
}

}  // namespace

void DecodeSmbiosRecordInvalidation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    AddHeaderOnlyRecord(parent, structure, "SMBIOS invalidation record", "PELKSMBIOSRecordInvalidation218", 218);
}

// The count is shown as the record claims it; only the entries it wholly holds follow.
void DecodeLogicalProcessorMapping(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("SMBIOS Logical Processor Mapping"),
                             "PELKSMBIOSLogicalProcessorMapping220", 220);
    const uint8_t claimed = structure.Byte(4);
    AddNumberProperty(record, "SMBIOS220numberoflogicalprocessors", "Number of Logical Processors", claimed);
    // Bounds the loop by the bytes present. With a claim of 4 in a 17-byte record, 12 bytes follow
    // offset 5, so 2 entries are shown although the count property still says 4.
    const std::size_t entries = structure.EntriesWithin(5, kLogicalProcessorSize, claimed);
    for (std::size_t i = 0; i < entries; ++i) {
        // Entry 0 starts at byte 5 and entry 1 at byte 10, whose handle is then the word at 11 and
        // whose thread number is byte 14.
        const std::size_t at = 5 + kLogicalProcessorSize * i;
        // Property names carry no index: each processor repeats the same four, and only their
        // order tells which values belong together.
        AddNumberProperty(record, "SMBIOS220apicid", "APIC ID", structure.Byte(at));
        AddHex16Property(record, "SMBIOS220_197handle", Translate("Type 197 Handle"), structure.Word(at + 1));
        AddNumberProperty(record, "SMBIOS220core", "Logical Core Number", structure.Byte(at + 3));
        AddNumberProperty(record, "SMBIOS220thread", "Logical Thread Number", structure.Byte(at + 4));
    }
    parent.AddChild(std::move(record));
}

void DecodeEmbeddedIscsiMacAddresses(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("MAC Address - Embedded iSCSI NICs"),
                             "jexaiSCSIMACAddress221", 221);
    // The braces fill MacAddressListCaptions by position: the property name of the count, the
    // caption of the count, then the caption of the entries. Swapping them would still compile.
    AddMacAddressList(record, structure,
                      {"numberOfEmbeddediSCSINICs", "Number of Embedded iSCSI NICs", "Embedded iSCSI NIC #"});
    parent.AddChild(std::move(record));
}

void DecodeFactoryInformation(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // The record's own bytes are not read here, so the node shows that the record exists but not
    // what it holds.
    AddHeaderOnlyRecord(parent, structure, "Interesting Factory Information", "jexaFactInfo222", 222);
}

void DecodeTpmInfo(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // A one-row table keeps this single byte on the same path as the longer layouts; the status is
    // shown as a number, with no text for its codes.
    static constexpr ByteField kFields[] = {{4, "TpmStatus", "TPM Status"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("TPM Info"), "TpmInfo", 224);
    AddByteFields(record, structure, kFields);
    parent.AddChild(std::move(record));
}

void DecodeI2CSegmentMapping(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // Rows stand in the order the properties appear, which is why the offsets run 4, 12, 6, 11, 5.
    // Sorting them by offset would reorder the output.
    static constexpr ByteField kFields[] = {{4, "SegmentNumber", "I2C Segment Number"},
                                            {12, "SegmentInformation", "Segment Information Status"},
                                            {6, "I2CMuxAddress", "I2C Segment Mux Address"},
                                            {11, "ParentSegment", "I2C Parent Segment"},
                                            {5, "I2CMuxType", "I2C Segment Mux Type"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("I2C Segment Mapping"), "I2CSegmentMapping", 228);
    AddByteFields(record, structure, kFields);
    parent.AddChild(std::move(record));
}

void DecodeOemPowerSupply(const SmbiosStruct& structure, const SmbiosStringTable& strings, int, XmlObject& parent)
{
    static constexpr ByteField kFru[] = {{8, "FRUAccessMethod", "FRU Access Method"},
                                         {9, "FRUI2CBus", "FRU I2C Bus"},
                                         {10, "FRUI2CAddress", "FRU I2C Address"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("OEM PowerSupply"), "OEMPowerSupply", 230);
    // Bytes 4 and 5 form the handle, so the string numbers start at 6.
    AddHex16Property(record, "PowerSupplyHandle", Translate("PowerSupply Handle"), structure.Word(4));
    // Bytes 6 and 7 hold string numbers, not text; each is looked up in the structure's string
    // table.
    AddSmbiosProperty(record, "PowerSupplyManufacturer", Translate("PowerSupply Manufacturer"),
                      strings[structure.Byte(6)]);
    AddSmbiosProperty(record, "PowerSupplyRevisionLevel", Translate("PowerSupply RevisonLevel"),
                      strings[structure.Byte(7)]);
    AddByteFields(record, structure, kFru);
    parent.AddChild(std::move(record));
}

void DecodeBackplaneFruInfo(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    // The offsets have gaps: bytes 6 and 8 are not reported.
    static constexpr ByteField kFields[] = {{4, "I2CAddress", "I2C Address"},
                                            {5, "BoxNumber", "Box Number"},
                                            {7, "NvramId", "Nvram Id"},
                                            {9, "ExpanderWWID", "Expander WWID"}};
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Backplane FRU Info"), "SmbiosBackplaneFRU", 236);
    AddByteFields(record, structure, kFields);
    parent.AddChild(std::move(record));
}
