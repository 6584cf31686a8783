// A test-card driver library with two of its entry points: the others are missing.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t QuorvelGetNumTotalCards()
{
    return 3;
}
extern "C" __attribute__((visibility("default"))) std::int32_t QuorvelGetBus(std::uint32_t index)
{
    return static_cast<std::int32_t>(index) + 7;
}
