#pragma once
#include <memory>

class SimMachine;

// The process's one simulated machine, which the component, the stand-in libraries and
// the tests all see. Offers `machine` when none is held yet and answers the machine
// held: the one offered, one offered earlier, or null when none is.
std::shared_ptr<SimMachine> ShareProcessMachine(std::shared_ptr<SimMachine> machine);
// Holds `machine` (null: none) in place of whatever was held, and answers that.
std::shared_ptr<SimMachine> ReplaceProcessMachine(std::shared_ptr<SimMachine> machine);
