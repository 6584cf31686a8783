#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/platform/wmivalue.h"

// Stand-in for the WMI service: a table of providers, each answering one query in one
// namespace. Namespaces match without the "\\.\" machine prefix, ignoring case and
// the slash direction; queries match ignoring case and runs of blanks.

inline constexpr std::uint32_t kWmiGeneralFailure = 0x80041001;

// Fills the result objects; returns 0 or a WMI status.
using WmiProvider = std::function<std::uint32_t(std::vector<WmiObject>& results)>;

// Installs (or with an empty provider removes) the answer to a query.
void RegisterWmiProvider(const std::string& nameSpace, const std::string& query, WmiProvider provider);
bool WmiNamespaceExists(const std::string& nameSpace);
// Runs a query: kWmiGeneralFailure when no provider answers it.
std::uint32_t RunWmiQuery(const std::string& nameSpace, const std::string& query, std::vector<WmiObject>& results);
