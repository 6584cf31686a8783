#pragma once
#include <memory>
#include <string>

class SimMachine;

// The process's one simulated machine (see simhub/). Offers `machine` when none is held
// yet and answers the machine held: the one offered, one another library offered
// first, or null when none is. Without the hub library the offer is answered itself.
std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine);
// Loads the hub from `directory` (ending in '/') for a program that lives apart from the
// libraries, so that a machine it offers reaches the libraries it loads later. Without
// the hub there, each library keeps a machine of its own as before.
void OpenMachineHubIn(const std::string& directory);
