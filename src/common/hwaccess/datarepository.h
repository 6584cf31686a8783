#pragma once
#include <map>
#include <string>

#include "interfaces/pcitest.h"

// The process-wide store of shared objects under text keys. It owns nothing it holds.
// A host may supply its own repository: an object of this class layout (these four
// virtual operations in this order, keys as this string class).
class DataRepository {
public:
    DataRepository() = default;
    DataRepository(const DataRepository&) = delete;
    DataRepository& operator=(const DataRepository&) = delete;

    // The object stored under the key, or null.
    virtual void* Get(const std::string& key);
    virtual void Set(const std::string& key, void* object);
    virtual void Erase(const std::string& key);
    virtual ~DataRepository();

private:
    std::map<std::string, void*> objects_;
};

// Stores the provider (null removes it) and returns it.
DataRepositoryProvider RegisterRepositoryProvider(DataRepositoryProvider provider);
// The repository in use: the provider's answer, asked at every call, when one is
// registered (it may be null), else the library's own, made on first need.
DataRepository* GetDataRepository();
