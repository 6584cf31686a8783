#pragma once
#include <string>

// True when the path names a regular file that opens for reading.
bool fileExists(const std::string& path);
