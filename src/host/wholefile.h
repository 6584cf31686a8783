#pragma once
#include <optional>
#include <string>

namespace pcidiag {

// The bytes of the file at path; nothing when it cannot be opened or read (a directory
// opens but does not read), with the system's reason in reason.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string& reason);

}  // namespace pcidiag
