#pragma once
#include <memory>
#include <set>
#include <string>

// The keys of the system registry under the local machine. Linux has no registry, so
// the process starts with one in which every key is missing; a simulated machine
// installs its own. Key paths use backslashes and match ignoring case.
class SystemRegistry {
public:
    virtual ~SystemRegistry() = default;
    // Whether the key opens with full access.
    virtual bool OpenKey(const std::string& path) = 0;
    // Deletes the subkey `name` of the key `parent`; true when it was deleted.
    virtual bool DeleteKey(const std::string& parent, const std::string& name) = 0;
};

// A registry holding a fixed set of keys (every key of the default one is missing).
class KeySetRegistry : public SystemRegistry {
public:
    KeySetRegistry() = default;
    explicit KeySetRegistry(const std::set<std::string>& keys);
    bool OpenKey(const std::string& path) override;
    bool DeleteKey(const std::string& parent, const std::string& name) override;

private:
    std::set<std::string> keys_;  // lower case
};

// The registry a process starts with: a simulated machine's keys, or none. The stand-in
// layer, which knows the machines, installs its factory when it is loaded; with none
// installed every key is missing.
using SystemRegistryFactory = std::shared_ptr<SystemRegistry> (*)();
void InstallDefaultSystemRegistry(SystemRegistryFactory factory);

// The registry in use.
std::shared_ptr<SystemRegistry> CurrentSystemRegistry();
// Installs a registry; null goes back to the default one.
void SetSystemRegistry(std::shared_ptr<SystemRegistry> registry);
