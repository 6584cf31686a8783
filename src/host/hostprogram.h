#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace pcidiag {

// The whole program: arguments (without the program name) to exit status. Standard
// input serves "send -" and the terminal's prompts.
int RunProgram(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

// The settings XML for Initialize and Uninitialize from the options.
struct HostOptions;
std::string BuildSettings(const HostOptions& options);

}  // namespace pcidiag
