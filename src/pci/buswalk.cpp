/*
 * Turns a command into a bus number and probes each device and function slot of that bus, passing
 * those that answer to a visitor.
 */
#include "pci/buswalk.h"

#include "common/foundation/numparse.h"
#include "common/foundation/xmlobject.h"
#include "common/hwaccess/pciconfig.h"

namespace {

constexpr const char* kBusPrefix = "pcibus";

}  // namespace

int BusNumberOfCommand(const XmlObject& command)
{
    const std::string name = command.GetAttribute("device");
    const std::string prefix = std::string(kBusPrefix);
    // The prefix is skipped by its length alone: "pcibus12" gives 12.
    return parselong(name.size() > prefix.size() ? name.substr(prefix.size()) : "", 10);
}

int WalkPresentFunctions(int bus, const std::function<bool(const PresentFunction&)>& visit)
{
    int present = 0;
    for (int device = 0; device < 32; ++device) {
        for (int function = 0; function < 8; ++function) {
            const std::uint32_t id = dvmGetPciConfigDWORD(bus, device, function, 0);
            if (id == 0 || id == 0xFFFFFFFFu)
                continue;
            // Counted before the visit, so the function that stops the walk is included.
            ++present;
            if (!visit({bus, device, function, dvmGetPciConfigDWORD(bus, device, function, 0)}))
                return present;
        }
    }
    return present;
}
