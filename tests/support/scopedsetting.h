#pragma once
// Process-wide settings a test replaces, put back as they were when the test's guard
// goes: the next test finds the process as this one found it.
#include <utility>

// A setting whose setter answers the value it replaces (SetWaitClock, SetSleepFunction,
// SetTickSource, ...).
template <auto Setter, typename Value>
class ScopedSetting {
public:
    explicit ScopedSetting(Value value) : previous_(Setter(std::move(value))) {}
    ~ScopedSetting() { Setter(std::move(previous_)); }
    ScopedSetting(const ScopedSetting&) = delete;
    ScopedSetting& operator=(const ScopedSetting&) = delete;

private:
    Value previous_;
};

// A process-wide object a test assigns to (the process's PCI summary, ...).
template <typename T>
class ScopedValue {
public:
    explicit ScopedValue(T& place) : place_(place), saved_(place) {}
    ScopedValue(T& place, T value) : place_(place), saved_(std::exchange(place, std::move(value))) {}
    ~ScopedValue() { place_ = std::move(saved_); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& place_;
    T saved_;
};
