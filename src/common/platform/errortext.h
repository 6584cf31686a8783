#pragma once
#include <string>

// The system's message for the calling thread's last error code (errno).
std::string GetLastErrorText();
// The system's message for a given error code.
std::string ErrorText(int code);
