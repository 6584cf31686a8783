/*
 * Keeps the registry object of the process and offers one made of a set of key paths. The object
 * in use is built on first demand, by the installed factory or else as an empty key set, and stays
 * until SetSystemRegistry replaces it, so a factory installed after that has no effect before a
 * reset to null.
 */
#include "common/platform/systemregistry.h"

#include <mutex>

#include "common/foundation/textutil.h"

namespace {

// Stored and requested paths both pass through here, so "Software\Abc\" finds "software\abc".
std::string KeyForm(const std::string& path)
{
    std::string key = AsciiLower(path);
    while (!key.empty() && key.back() == '\\') {
        key.pop_back();
    }
    return key;
}

std::mutex registryMutex;
std::shared_ptr<SystemRegistry> installed;

}  // namespace

KeySetRegistry::KeySetRegistry(const std::set<std::string>& keys)
{
    for (const std::string& key : keys) {
        keys_.insert(KeyForm(key));
    }
}

bool KeySetRegistry::OpenKey(const std::string& path)
{
    return keys_.count(KeyForm(path)) != 0;
}

bool KeySetRegistry::DeleteKey(const std::string& parent, const std::string& name)
{
    return keys_.erase(KeyForm(parent + "\\" + name)) != 0;
}

SystemRegistryFactory& DefaultRegistryFactory()
{
    static SystemRegistryFactory factory = nullptr;
    return factory;
}

void InstallDefaultSystemRegistry(SystemRegistryFactory factory)
{
    DefaultRegistryFactory() = factory;
}

std::shared_ptr<SystemRegistry> CurrentSystemRegistry()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    if (!installed) {
        // The factory runs with registryMutex held and must not call CurrentSystemRegistry or
        // SetSystemRegistry: std::mutex is not recursive.
        installed = DefaultRegistryFactory() ? DefaultRegistryFactory()() : std::make_shared<KeySetRegistry>();
    }
    return installed;
}

void SetSystemRegistry(std::shared_ptr<SystemRegistry> registry)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    installed = std::move(registry);
}
