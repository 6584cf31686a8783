#pragma once
#include <optional>
#include <string>

namespace pcidiag {

// Reads the simulated machine the environment selects (JEXADIAGS_MACHINE, with its
// journal) as the component will: why it does not load (file, line and reason), or
// nothing when it loads or none is selected. Checked before the component runs, which
// would otherwise run on a machine without devices. A machine that loads becomes the
// process's machine, which the component and its libraries then use.
std::optional<std::string> SelectedMachineFault();

}  // namespace pcidiag
