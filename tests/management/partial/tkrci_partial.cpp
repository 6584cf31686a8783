// A channel library that lacks every entry point but the initialisation.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::uint32_t TkrCiInitialize(void*)
{
    return 0;
}
