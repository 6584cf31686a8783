#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pcidiag {

// A command line the program cannot act on; the message is shown as one line.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class HostCommand { RunAll, Catalog, Id, Run, Diagnose, Version, Send, Help };

struct HostOptions {
    HostCommand command = HostCommand::RunAll;
    std::string library;  // empty: the component beside the program
    std::optional<std::string> locale;
    std::optional<std::string> settings;  // the settings XML as given
    std::string persistFile;
    std::string componentName;
    bool debug = false;
    std::string machineFile;
    bool rawXml = false;
    bool events = false;
    std::string answersFile;
    std::string loop = "0";
    std::optional<std::string> retries;
    std::string device;
    std::string test;
    std::vector<std::pair<std::string, std::string>> parameters;  // NAME=VALUE of run
    std::string sendFile;                                         // "-" for standard input
};

// Throws UsageError.
HostOptions ParseHostOptions(const std::vector<std::string>& arguments);
std::string HelpText();

}  // namespace pcidiag
