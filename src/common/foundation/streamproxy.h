#pragma once
#include "common/foundation/persistent.h"

// Stands for its owner in a stream index: objects whose identity is a proxy are written
// and read with the proxied stream operations. Not registered in the ClassRegistry.
class StreamProxy final : public Persistent {
public:
    explicit StreamProxy(Persistent* owner = nullptr) : owner_(owner) {}

    Persistent* GetOwner() const { return owner_; }
    void SetOwner(Persistent* owner) { owner_ = owner; }

    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    // Copies the owner from another StreamProxy; nothing for any other class or itself.
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override { return "StreamProxy"; }
    // A new proxy without owner.
    Persistent* Clone() const override { return new StreamProxy(); }

private:
    Persistent* owner_;  // not owned
};

// Base of objects streamed by proxy. Each object owns one proxy whose owner is the object
// itself; copies get a proxy of their own.
class PersistentByProxy : public Persistent {
public:
    PersistentByProxy() : proxy_(this) {}
    PersistentByProxy(const PersistentByProxy& other) : Persistent(other), proxy_(this) {}
    PersistentByProxy& operator=(const PersistentByProxy&) { return *this; }
    ~PersistentByProxy() override = default;

    StreamProxy* GetProxy() { return &proxy_; }
    const StreamProxy* GetProxy() const { return &proxy_; }

private:
    StreamProxy proxy_;
};
