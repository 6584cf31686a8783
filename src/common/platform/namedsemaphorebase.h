/*
 * Keeps the name and the held flag of a cross-process lock; the derived class does the locking and
 * must set held_ itself, since nothing here changes it after construction.
 */
#pragma once
#include <string>

// A cross-process lock known by name.
class NamedSemaphoreBase {
public:
    explicit NamedSemaphoreBase(std::string name) : name_(std::move(name)) {}
    virtual ~NamedSemaphoreBase() = default;
    NamedSemaphoreBase(const NamedSemaphoreBase&) = delete;
    NamedSemaphoreBase& operator=(const NamedSemaphoreBase&) = delete;

    virtual void ObtainLock(unsigned seconds) = 0;
    virtual void ReleaseLock() = 0;

    const std::string& Name() const { return name_; }
    bool IsHeld() const { return held_; }

protected:
    std::string name_;
    bool held_ = false;
};
