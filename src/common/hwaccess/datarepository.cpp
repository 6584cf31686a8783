#include "common/hwaccess/datarepository.h"

#include <atomic>

#include "common/platform/mutex.h"

namespace {

constexpr std::uint32_t kRepositoryWaitMs = 9999;

Mutex repositoryMutex;
std::atomic<DataRepositoryProvider> registeredProvider{nullptr};

}  // namespace

void* DataRepository::Get(const std::string& key)
{
    auto found = objects_.find(key);
    return found == objects_.end() ? nullptr : found->second;
}

void DataRepository::Set(const std::string& key, void* object)
{
    objects_[key] = object;
}

void DataRepository::Erase(const std::string& key)
{
    objects_.erase(key);
}

DataRepository::~DataRepository() = default;

DataRepositoryProvider RegisterRepositoryProvider(DataRepositoryProvider provider)
{
    registeredProvider.store(provider);
    return provider;
}

DataRepository* GetDataRepository()
{
    ScopedMutexLock lock(repositoryMutex, kRepositoryWaitMs);
    if (DataRepositoryProvider provider = registeredProvider.load()) {
        return provider();
    }
    // Kept for the life of the process; a static initialiser is safe even when the
    // mutex wait ran out.
    static DataRepository* const own = new DataRepository;
    return own;
}
