/*
 * Maps device kinds to the factories that build their models, under one mutex. A kind has to be
 * registered before a description naming it is read, or creation gives null.
 */
#include "standins/sim/simdevicemodel.h"

#include <map>
#include <mutex>

namespace {

struct ModelRegistry {
    std::mutex lock;
    std::map<std::string, SimDeviceModelFactory> factories;
};

ModelRegistry& Registry()
{
    static ModelRegistry registry;
    return registry;
}

}  // namespace

void RegisterSimDeviceModel(const std::string& kind, SimDeviceModelFactory factory)
{
    ModelRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.factories[kind] = std::move(factory);
}

std::unique_ptr<SimDeviceModel> CreateSimDeviceModel(const std::string& kind, const DescriptionLine& blockStart)
{
    // The factory is copied under the lock and called after its release, so it can itself register
    // or create models without deadlocking on this non-recursive mutex.
    SimDeviceModelFactory factory;
    {
        ModelRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        auto found = registry.factories.find(kind);
        if (found == registry.factories.end())
            return nullptr;
        factory = found->second;
    }
    return factory(blockStart);
}
