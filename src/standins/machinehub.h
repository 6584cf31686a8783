#pragma once
#include <memory>

class SimMachine;

// The process's one simulated machine (see simhub/). Offers `machine` when none is held
// yet and answers the machine held: the one offered, one another library offered
// first, or null when none is. Without the hub library the offer is answered itself.
std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine);
