/*
 * Carries one IPMI request over one of two routes and hands back the completion code and data.
 * SendIpmiRequest chooses: a system with a listed management processor uses the health driver's
 * pass-through, another uses imbapi.dll if the IMB device opens. The first finding comes from a
 * PCI summary and is cached in an atomic, while the second is probed afresh at each call. True
 * from either route means that an answer arrived, whatever its completion code.
 */
#include "common/management/ipmitransport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "common/foundation/debuglog.h"
#include "common/foundation/textutil.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/makerids.h"
#include "common/hwaccess/siblinglibrary.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/platform/devicechannel.h"
#include "common/platform/dynamiclibrary.h"
#include "interfaces/healthrequests.h"
#include "interfaces/imbentrypoints.h"
#include "interfaces/ipmipassthrough.h"

namespace {

struct ProcessorFunction {
    std::uint16_t device;
    std::uint16_t subsystem;
    unsigned function;
    unsigned revision;
};

// The management-processor functions whose systems carry IPMI through the health driver.
constexpr ProcessorFunction kProcessorFunctions[] = {
    {0x3302, 0x3305, 6, 0x00}, {0x3307, 0x3309, 2, 0x04}, {0x3302, 0x3309, 6, 0x01}, {0x3307, 0x330E, 2, 0x05},
    {0x3302, 0x330E, 6, 0x02}, {0x3307, 0x3381, 2, 0x05}, {0x3302, 0x3381, 6, 0x02}, {0x3307, 0x3381, 2, 0x06},
};

constexpr int kImbTimeoutMs = 400;

// Three states, so that a negative finding is remembered as well and the PCI summary is not built
// again.
enum class Known { kNo, kFalse, kTrue };
std::atomic<Known> g_processorSystem{Known::kNo};

// Without the health driver no row can count, so the summary (slow to build on a large
// machine) is not asked for.
bool FindProcessorSystem()
{
    return dvmIsHealthDriverPresent() && ListsManagementProcessor(XmlObject(dvmGetPCISummary()));
}

// Deleter for the unique_ptr in SendImbIpmi, since the default one cannot delete a void pointer;
// it frees the library on each way out.
struct LibraryRelease {
    void operator()(void* module) const { freeLibrary(module); }
};

}  // namespace

bool ListsManagementProcessor(const XmlObject& summary)
{
    // One row suffices, but all its fields must match in one structure. The first row asks for
    // device 3302, subsystem 3305, function 6 and revision 00h.
    for (const ProcessorFunction& row : kProcessorFunctions) {
        const std::string filter = FormatString(
            "structure[$vendorID='%04X' $deviceID='%04X' $subVendorID='%04X' $subsystemID='%04X' $function='%X' "
            "$revisionID='%02Xh']",
            kMakerPciVendorId, row.device, kMakerPciVendorId, row.subsystem, row.function, row.revision);
        if (summary.SelectFirst(filter) != nullptr)
            return true;
    }
    return false;
}

bool IsManagementProcessorSystem()
{
    // Threads that arrive before the first store each do the search and store what they found; no
    // lock makes them wait.
    const Known known = g_processorSystem.load();
    if (known != Known::kNo)
        return known == Known::kTrue;
    const bool found = FindProcessorSystem();
    g_processorSystem.store(found ? Known::kTrue : Known::kFalse);
    return found;
}

void ResetManagementProcessorSystem()
{
    g_processorSystem.store(Known::kNo);
}

bool IsImbDriverPresent()
{
    std::uint32_t error = 0;
    // The channel is a temporary, closed as soon as the comparison is done.
    if (OpenDevice(kImbDevice, error) != nullptr)
        return true;
    LogMessage("Intel IPMI driver : error opening %s\n", kImbDevice);
    return false;
}

bool IsIpmiAvailable()
{
    return IsManagementProcessorSystem() || IsImbDriverPresent();
}

bool IsIpmiThroughHealthDriver()
{
    return IsIpmiAvailable() && IsManagementProcessorSystem();
}

bool SendIpmiRequest(const IpmiRequest& request, IpmiResponse& response)
{
    // The choice is final: when the health driver fails, the request is not tried through
    // imbapi.dll.
    if (IsManagementProcessorSystem())
        return SendHealthDriverIpmi(request, response);
    if (IsImbDriverPresent())
        return SendImbIpmi(request, response);
    LogMessage("IPMI: This is an bMU system without IPMI interface\n");
    return false;
}

bool SendIpmiRequest(const IpmiRequest&, IpmiResponse&, std::uint16_t, std::uint8_t)
{
    return false;
}

bool SendHealthDriverIpmi(const IpmiRequest& request, IpmiResponse& response)
{
    if (request.dataLength > 0 && request.data == nullptr)
        return false;
    std::uint32_t error = 0;
    std::unique_ptr<DeviceChannel> device = OpenDevice(kHealthDriverDevice, error);
    if (!device)
        return false;
    IpmiPassThroughBlock block;
    block.Set<IpmiPassThroughBlock::DataLength>(request.dataLength);
    block.Set<IpmiPassThroughBlock::NetFunction>(request.netFunction);
    block.Set<IpmiPassThroughBlock::Command>(request.command);
    if (request.dataLength > 0)
        std::memcpy(block.Data(), request.data, request.dataLength);
    std::uint32_t returned = 0;
    // The same block serves as input and output, so the reply overwrites the request; the input
    // length covers only the header and the data in use.
    if (device->Control(kHealthIpmiCode, block.data(), request.dataLength + kPassThroughHeader, block.data(),
                        block.size(), returned) != 0)
        return false;
    // A reply carries the request's net function plus one, 0x37 for 0x36, and has its completion
    // code in the command field.
    if (block.Get<IpmiPassThroughBlock::NetFunction>() != static_cast<std::uint8_t>(request.netFunction + 1))
        return false;
    response.completionCode = block.Get<IpmiPassThroughBlock::Command>();
    // The driver's count is capped at the data bytes of the block, so the copy cannot read past
    // it.
    response.dataLength = std::min<std::uint32_t>(block.Get<IpmiPassThroughBlock::DataLength>(), kPassThroughData);
    std::memcpy(response.data, block.Data(), response.dataLength);
    return true;
}

bool SendImbIpmi(const IpmiRequest& request, IpmiResponse& response)
{
    const std::unique_ptr<void, LibraryRelease> library(loadLibraryOrThrow("imbapi.dll"));
    imb::SendTimedRequestFn* send = nullptr;
    if (!bindLibraryFunction(library.get(), send, "SendTimedImbpRequest")) {
        LogMessage("GetFnAddress Error for imbapi.dll\n");
        return false;
    }
    const imb::Request imbRequest{request.command, 0x20, 0, request.netFunction, 0, request.data, request.dataLength};
    // Goes in as the room in response.data and comes back as the count received; being signed, it
    // is clamped at 0 as well as at the capacity.
    int length = static_cast<int>(IpmiResponse::kCapacity);
    const std::uint32_t status = send(&imbRequest, kImbTimeoutMs, response.data, &length, &response.completionCode);
    if (status != imb::kOk) {
        LogMessage("Intel IPMI driver function SendTimedImbpRequest failed\n");
        return false;
    }
    response.dataLength = static_cast<std::uint32_t>(std::clamp(length, 0, static_cast<int>(IpmiResponse::kCapacity)));
    return true;
}
