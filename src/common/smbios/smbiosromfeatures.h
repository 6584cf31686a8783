#pragma once

class SmbiosStringTable;
class SmbiosStruct;
class XmlObject;

// The ROM feature record (type 219): power-management features, the wOVA feature and the
// boot modes the firmware offers.
void DecodeRomFeatureSupport(const SmbiosStruct&, const SmbiosStringTable&, int, XmlObject&);

// What the management-processor commands ask of the ROM: read back from the document's
// type 219 record, each true when its property shows the translated "Supported". A
// document without that record supports none of them.
struct RomFeatureSupport {
    bool uefiBootOnly = false;
    bool bothUefiLegacyBoot = false;
    bool wOva = false;
};
RomFeatureSupport ReadRomFeatureSupport(const XmlObject& document);
