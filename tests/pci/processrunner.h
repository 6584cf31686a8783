#pragma once
#include <map>
#include <string>
#include <vector>

// What a finished child process left: its exit status and its two output streams.
struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs program with arguments in directory, its environment the test's own plus
// `environment` (an empty value removes the variable).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory, const std::map<std::string, std::string>& environment = {});

// The build's pcidiag and the source tree's test machines.
std::string PcidiagPath();
std::string MachinePath(const std::string& name);
