// The sibling hardware library: the machine's PCI functions (the real machine through
// sysfs, or the simulated machine JEXADIAGS_MACHINE names) and the simulated machine's
// IPMI sensor records, as XML summaries.
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#include "common/foundation/xmlobject.h"
#include "standins/devicebackends.h"
#include "standins/kestu_dl/simfunctions.h"
#include "standins/kestu_dl/sysfsfunctions.h"
#include "standins/sim/simmachine.h"

#define KESTU_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::string g_pciSummary;
std::string g_ipmiSummary;

std::string BuildPciSummary()
{
    // The process's simulated machine, the one the component and the tests see too.
    const MachineSelection& selection = SelectedMachine();
    if (!selection.selected)
        return WritePciSummary(ReadSysfsFunctions());
    if (!selection.machine)
        return WriteErrorSummary("machine description does not load: " + selection.failure);
    return WritePciSummary(ReadSimFunctions(*selection.machine));
}

// The simulated machine's sensor records by name; a real machine's are not enumerated
// here.
std::string BuildIpmiSummary()
{
    XmlObject root;
    root.SetName("ipmiSummary");
    const MachineSelection& selection = SelectedMachine();
    if (selection.selected && selection.machine) {
        for (const auto& [name, recordId] : selection.machine->ipmiDevices) {
            XmlObject& device = *root.AddChild(XmlObject());
            device.SetName("property");
            device.SetAttribute("name", "device");
            device.SetAttribute("value", name);
            device.SetAttribute("recordId", recordId);
        }
    }
    return root.ToString();
}

}  // namespace

KESTU_EXPORT const char* GetPCISummary()
{
    std::lock_guard<std::mutex> guard(g_lock);
    try {
        g_pciSummary = BuildPciSummary();
    } catch (const std::exception& e) {
        g_pciSummary = WriteErrorSummary(std::string("PCI summary failed: ") + e.what());
    } catch (...) {
        g_pciSummary = "<error>PCI summary failed</error>";  // nothing crosses the C interface
    }
    return g_pciSummary.c_str();
}

KESTU_EXPORT void FreeLastPCISummaryResult()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_pciSummary.clear();
    g_pciSummary.shrink_to_fit();
}

// The other summaries: nothing to report in them.
KESTU_EXPORT const char* GetPCISlotSummary()
{
    return "<pciSlotSummary/>";
}
KESTU_EXPORT void FreeLastPCISlotSummaryResult() {}
KESTU_EXPORT const char* GetCimLogicalDevices()
{
    return "<cimLogicalDevices/>";
}
KESTU_EXPORT void FreeLastCimLogicalDevicesResult() {}
KESTU_EXPORT const char* GetIPMISummary()
{
    std::lock_guard<std::mutex> guard(g_lock);
    try {
        g_ipmiSummary = BuildIpmiSummary();
    } catch (...) {
        g_ipmiSummary = "<error>IPMI summary failed</error>";  // nothing crosses the C interface
    }
    return g_ipmiSummary.c_str();
}

KESTU_EXPORT void FreeLastIPMISummaryResult()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_ipmiSummary.clear();
}
KESTU_EXPORT int InitializeQvarnTranslator(const char* /*locale*/)
{
    return 1;
}
