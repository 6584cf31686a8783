/*
 * Maps an SMBIOS structure type to the function that decodes it. The mapping is a constant table
 * private to this unit, scanned from the top by one lookup function; a type with no row gets the
 * raw hex dump instead. The rows gather decoders declared in several headers that share one
 * signature, so a caller can run the result without knowing which type it has. Nothing here
 * changes at run time, so a lookup needs no lock and no set-up call.
 */
#include "common/smbios/smbiosdecoder.h"

#include "common/smbios/smbiosbatterysecurity.h"
#include "common/smbios/smbioseventlog.h"
#include "common/smbios/smbiosmanagement.h"
#include "common/smbios/smbiosmemoryerror.h"
#include "common/smbios/smbiosmemorymodule.h"
#include "common/smbios/smbiosoem199.h"
#include "common/smbios/smbiosoem209.h"
#include "common/smbios/smbiosoem218.h"
#include "common/smbios/smbiosoemstrings.h"
#include "common/smbios/smbiosonboarddevices.h"
#include "common/smbios/smbiosprobes.h"
#include "common/smbios/smbiosromfeatures.h"

namespace {

// The rows are filled in member order, so the number has to stay first. A decoder whose signature
// differs from SmbiosTypeDecoder does not compile as a row.
struct DecoderRow {
    uint8_t type;
    SmbiosTypeDecoder decoder;
};

// Types without a row are dumped raw.
constexpr DecoderRow kDecoderTable[] = {
    {0, DecodeBiosInformation},
    {1, DecodeSystemInformation},
    {2, DecodeBaseBoardInformation},
    {3, DecodeSystemEnclosure},
    {4, DecodeProcessorInformation},
    {5, DecodeMemoryControllerInformation},
    {6, DecodeMemoryModuleInformation},
    {7, DecodeCacheInformation},
    {8, DecodePortConnectorInformation},
    {9, DecodeSystemSlots},
    {10, DecodeOnBoardDevicesInformation},
    {11, DecodeProductIdInformation},
    {12, DecodeSystemConfigurationOptions},
    {13, DecodeBiosLanguageInformation},
    {14, DecodeGroupAssociations},
    {15, DecodeSystemEventLog},
    {16, DecodePhysicalMemoryArray},
    {17, DecodeMemoryDevice},
    {18, DecodeMemoryErrorInformation},
    {19, DecodeMemoryArrayMappedAddress},
    {20, DecodeMemoryDeviceMappedAddress},
    {21, DecodeBuiltInPointingDevice},
    {22, DecodePortableBattery},
    {23, DecodeAutomaticSystemReset},
    {24, DecodeHardwareSecurity},
    {25, DecodeSystemPowerControls},
    {26, DecodeVoltageProbe},
    {27, DecodeCoolingDevice},
    {28, DecodeTemperatureProbe},
    {29, DecodeElectricalCurrentProbe},
    {30, DecodeOutOfBandRemoteAccess},
    {31, DecodeBootIntegrityServices},
    {32, DecodeSystemBootInformation},
    {33, DecodeMemoryErrorInformation},
    {34, DecodeManagementDevice},
    {35, DecodeManagementDeviceComponent},
    {38, DecodeIpmiDeviceInformation},
    {39, DecodePowerSupplyInfo},
    {193, DecodeOtherRomInfo},
    {194, DecodeSuperIOEnableDisable},
    {195, DecodeServerSystemId},
    {196, DecodeOemSystemInformation},
    {197, DecodeOemProcessorInformation},
    {198, DecodeManagementAgentInformation},
    {199, DecodeCpuMicrocodePatchSupport},
    {200, DecodeServiceRequiredDimmSpdInformation},
    {201, DecodeSalAccessTable},
    {202, DecodeMemoryLocation},
    {203, DecodeUpgradeMigrationPathRomInfo},
    {204, DecodeSystemRackLocator},
    {205, DecodeEmbeddedRomVirtualDiskTable},
    {206, DecodeHotPlugMemoryExtensions},
    {207, DecodeHoodSensorExtensions},
    {208, DecodeDualChannelMemoryMode},
    {209, DecodeEmbeddedNicMacAddresses},
    {210, DecodePowerConsumption},
    {211, DecodeProcessorTControlInformation},
    {212, DecodeBios64ServiceInfo},
    {213, DecodeSmbiosEnvironmentSupport},
    {214, DecodeXevSupportEntry},
    {215, DecodeShaftReplacementInformation},
    {216, DecodeVersionIndicatorRecord},
    {217, DecodeProcessorDiodeOffset},
    {218, DecodeSmbiosRecordInvalidation},
    {219, DecodeRomFeatureSupport},
    {220, DecodeLogicalProcessorMapping},
    {221, DecodeEmbeddedIscsiMacAddresses},
    {222, DecodeFactoryInformation},
    {224, DecodeTpmInfo},
    {228, DecodeI2CSegmentMapping},
    {230, DecodeOemPowerSupply},
    {236, DecodeBackplaneFruInfo},
};

}  // namespace

// Never answers null, so the result can be called unchecked. Two types may share a decoder: 18 and
// 33 both give DecodeMemoryErrorInformation.
SmbiosTypeDecoder FindSmbiosDecoder(uint8_t type)
{
    // A linear scan does not depend on the rows being sorted, and gaps in the numbering need no
    // filler rows.
    for (const DecoderRow& row : kDecoderTable) {
        // The first match wins, so a second row for the same type would never be reached.
        if (row.type == type)
            return row.decoder;
    }
    // Type 36, for example, equals no row's number, so the loop runs out and the dump is chosen.
    return DumpUnknownSmbiosStruct;
}
