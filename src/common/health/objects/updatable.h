#pragma once
#include <cstdint>

// An object that refreshes itself from the health driver; `id` is the driver's 1-based
// number of the slot or sensor.
class Updatable {
public:
    virtual void update(std::uint32_t id) = 0;
    // A refresh passed over: the values are those of before, not fresh.
    virtual void skipUpdate() = 0;
    virtual ~Updatable() = default;
};

// Whether the last refresh read every record it asks for. A refresh that fails keeps or
// zeroes values as its object does; this tells the caller the values are not fresh.
class RefreshOutcome {
public:
    virtual bool lastRefreshComplete() const = 0;

protected:
    ~RefreshOutcome() = default;
};
