#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "standins/sim/models/managementprocessor.h"
#include "standins/sim/simmachine.h"

// The process's simulated machine until the running test ends: parsed from `description`
// (file names relative to tests/management/fixtures), replacing the one the test put in
// place before. Sleeps are counted instead of slept.
struct SimProcessor {
    std::shared_ptr<SimMachine> machine;
    ManagementProcessorModel* model = nullptr;
};
SimProcessor UseMachine(const std::string& description);

// The milliseconds slept since the last UseMachine or ResetSleeps.
std::uint64_t SleptMs();
void CountSleeps();

// Loads the channel library's stand-in of this build.
void LoadBuiltLibraries();

// The channel library as the build made it, loaded by its path.
std::string TkrciPath();
