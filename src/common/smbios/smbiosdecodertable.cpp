#include "common/smbios/smbiosdecoder.h"

namespace {

struct DecoderRow {
    uint8_t type;
    SmbiosTypeDecoder decoder;
};

// Types without a row yet are dumped raw.
constexpr DecoderRow kDecoderTable[] = {
    {0, DecodeBiosInformation},
    {1, DecodeSystemInformation},
    {2, DecodeBaseBoardInformation},
    {3, DecodeSystemEnclosure},
    {4, DecodeProcessorInformation},
    {7, DecodeCacheInformation},
    {8, DecodePortConnectorInformation},
    {9, DecodeSystemSlots},
    {16, DecodePhysicalMemoryArray},
    {17, DecodeMemoryDevice},
    {19, DecodeMemoryArrayMappedAddress},
    {20, DecodeMemoryDeviceMappedAddress},
    {193, DecodeOtherRomInfo},
    {194, DecodeSuperIOEnableDisable},
    {195, DecodeServerSystemId},
    {196, DecodeOemSystemInformation},
    {197, DecodeOemProcessorInformation},
    {198, DecodeManagementAgentInformation},
};

}  // namespace

SmbiosTypeDecoder FindSmbiosDecoder(uint8_t type)
{
    for (const DecoderRow& row : kDecoderTable) {
        if (row.type == type)
            return row.decoder;
    }
    return DumpUnknownSmbiosStruct;
}
