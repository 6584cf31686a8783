/*
 * Writes the feature bits of a type 219 structure as "Supported" or "Not Supported" properties,
 * and reads three of them back from the document. The two halves are tied together only by text:
 * the property names and the translated word "Supported". Decoding must therefore come first, and
 * Translate must give the same word both times, or the features read as false.
 */
#include "common/smbios/smbiosromfeatures.h"

#include <cstdint>

#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "common/smbios/smbiosproperty.h"
#include "common/smbios/smbiosrecord.h"
#include "common/smbios/smbiosstruct.h"

namespace {

// With onlyWhenSet a clear bit leaves no property at all; without it the property says "Not
// Supported". Supported() answers false in both cases.
struct FeatureBit {
    std::size_t offset;
    uint8_t mask;
    const char* name;
    const char* caption;
    bool onlyWhenSet;
};

constexpr FeatureBit kFeatures[] = {
    {4, 0x01, "wattlinestatic", "Wattline Static Low Power Mode", false},
    {4, 0x02, "wattlinedynamic", "Wattline Dynamic Power Savings Mode", false},
    {4, 0x04, "oslevelpowermanagement", "OS Level Power Management", false},
    {4, 0x08, "bMuPstatemonitoring", "bMU Pstate Monitoring", false},
    {16, 0x01, "wOva", "wOVA", false},
    {17, 0x04, "UEFIBootOnly", "UEFI Boot only", true},
    {17, 0x10, "bothUEFILegacyBoot", "Both UEFI and Legacy boot", true},
};

bool Supported(const XmlObject& document, const char* name)
{
    const XmlObject* property =
        document.SelectFirst(std::string("structure[@type='219']/property[@name='") + name + "']");
    return property != nullptr && property->GetAttribute("value") == Translate("Supported");
}

}  // namespace

void DecodeRomFeatureSupport(const SmbiosStruct& structure, const SmbiosStringTable&, int, XmlObject& parent)
{
    const std::string supported = Translate("Supported");
    const std::string notSupported = Translate("Not Supported");
    XmlObject record;
    AddSmbiosStructureHeader(record, structure, Translate("Tolvane ROM Feature support"), "TolvaneROMFeatureSupport219",
                             219);
    for (const FeatureBit& feature : kFeatures) {
        // A byte of 0x05 at offset 4 sets the features with masks 0x01 and 0x04 and leaves those
        // with 0x02 and 0x08 clear.
        const bool set = structure.Byte(feature.offset) & feature.mask;
        if (set || !feature.onlyWhenSet)
            AddSmbiosProperty(record, feature.name, Translate(feature.caption), set ? supported : notSupported);
    }
    parent.AddChild(std::move(record));
}

RomFeatureSupport ReadRomFeatureSupport(const XmlObject& document)
{
    // The order follows the struct's fields; as all three are bool, a swap would still compile.
    return RomFeatureSupport{Supported(document, "UEFIBootOnly"), Supported(document, "bothUEFILegacyBoot"),
                             Supported(document, "wOva")};
}
