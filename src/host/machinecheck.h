#pragma once
#include <optional>
#include <string>

namespace pcidiag {

// Reads the simulated machine the environment selects (JEXADIAGS_MACHINE, with its
// journal) as the component will: why it does not load (file, line and reason), or
// nothing when it loads or none is selected. Checked before the component runs, which
// would otherwise run on a machine without devices. A machine that loads is left in the
// process's machine hub beside `componentLibrary`, for the libraries to share.
std::optional<std::string> SelectedMachineFault(const std::string& componentLibrary);

}  // namespace pcidiag
