#pragma once
// What the component decides or builds once per process, put back to its first-use
// state when the guard comes and when it goes: the run modes (diagconfig.xml), the
// SMBIOS document, the health driver's availability and the facade kept for it, and
// whether the health driver is present and this is a management-processor system. A test
// that holds one neither sees what an earlier test left nor leaves anything behind.
#include "common/health/healthgateway.h"
#include "common/hwaccess/runmodes.h"
#include "common/hwaccess/windowsosdevice.h"
#include "common/management/ipmitransport.h"
#include "common/smbios/smbiosdocument.h"

class FirstUseState {
public:
    FirstUseState() { Reset(); }
    ~FirstUseState() { Reset(); }
    FirstUseState(const FirstUseState&) = delete;
    FirstUseState& operator=(const FirstUseState&) = delete;

private:
    static void Reset()
    {
        ResetHealthGateway();
        ResetSmbiosDocument();
        ProcessRunModes().Forget();
        ResetHealthDriverPresence();
        ResetManagementProcessorSystem();
    }
};
