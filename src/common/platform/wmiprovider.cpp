/*
 * Answers WMI queries from a process-wide table that maps a normalised namespace and query to a
 * provider function. Registration, the namespace test and query runs build their keys with the
 * same two helpers, so different spellings meet at one entry, and all three hold the table's mutex
 * while they touch it. The table is built on first use and asks for the default SMBIOS provider
 * just then, so InstallDefaultSmbiosWmiProvider has to be called earlier to have an effect.
 */
#include "common/platform/wmiprovider.h"

#include <map>
#include <mutex>
#include <utility>

#include "common/foundation/textutil.h"
#include "common/platform/smbioswmiprovider.h"

namespace {

std::string NamespaceKey(const std::string& nameSpace)
{
    std::string key = AsciiLower(nameSpace);
    for (char& c : key) {
        if (c == '/') {
            c = '\\';
        }
    }
    // Compared after the slashes are turned, so "//./ROOT/WMI" and "root\wmi" both end as
    // "root\wmi".
    const std::string localMachine = "\\\\.\\";
    return key.compare(0, localMachine.size(), localMachine) == 0 ? key.substr(localMachine.size()) : key;
}

std::string QueryKey(const std::string& query)
{
    std::string key;
    for (char c : AsciiLower(query)) {
        if (!IsBlank(c)) {
            key += c;
        } else if (!key.empty() && key.back() != ' ') {
            key += ' ';
        }
    }
    // Runs were already squeezed to one space, so a single pop is enough: "SELECT  *  FROM X "
    // becomes "select * from x".
    if (!key.empty() && key.back() == ' ') {
        key.pop_back();
    }
    return key;
}

using Key = std::pair<std::string, std::string>;

WmiProviderFactory& DefaultSmbiosFactory()
{
    static WmiProviderFactory factory = nullptr;
    return factory;
}

struct ProviderTable {
    std::mutex mutex;
    std::map<Key, WmiProvider> providers;

    ProviderTable()
    {
        if (DefaultSmbiosFactory())
            providers[{NamespaceKey(kSmbiosWmiNamespace), QueryKey(kSmbiosWmiQuery)}] = DefaultSmbiosFactory()();
    }
};

ProviderTable& Table()
{
    static ProviderTable table;
    return table;
}

}  // namespace

void InstallDefaultSmbiosWmiProvider(WmiProviderFactory factory)
{
    DefaultSmbiosFactory() = factory;
}

bool WmiNameLess::operator()(const std::string& a, const std::string& b) const
{
    return CompareNoCase(a, b) < 0;
}

void RegisterWmiProvider(const std::string& nameSpace, const std::string& query, WmiProvider provider)
{
    ProviderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    Key key{NamespaceKey(nameSpace), QueryKey(query)};
    if (provider) {
        table.providers[key] = std::move(provider);
    } else {
        table.providers.erase(key);
    }
}

bool WmiNamespaceExists(const std::string& nameSpace)
{
    ProviderTable& table = Table();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::string key = NamespaceKey(nameSpace);
    // Pairs sort by namespace first and the empty query sorts lowest, so this finds the
    // namespace's first entry if it has one. Removing its last provider makes the namespace
    // unknown again.
    auto found = table.providers.lower_bound(Key{key, ""});
    return found != table.providers.end() && found->first.first == key;
}

std::uint32_t RunWmiQuery(const std::string& nameSpace, const std::string& query, std::vector<WmiObject>& results)
{
    WmiProvider provider;
    {
        ProviderTable& table = Table();
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.providers.find(Key{NamespaceKey(nameSpace), QueryKey(query)});
        if (found == table.providers.end()) {
            return kWmiGeneralFailure;
        }
        // Copied so that the call below runs without the lock. A provider may then use this table
        // itself without deadlock, and a removal in another thread cannot destroy it during the
        // call.
        provider = found->second;
    }
    return provider(results);
}
