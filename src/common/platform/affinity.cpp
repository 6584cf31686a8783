/*
 * Reads and sets the processors the calling thread may run on, converting between the kernel's
 * cpu_set_t and a 64-bit mask. ThreadMask and SetThreadMask make the system calls, and the
 * exported functions wrap them and log the values. The available mask is different: it is measured
 * once at load and reported unchanged afterwards.
 */
#include "common/platform/affinity.h"

#include <optional>

#include <sched.h>
#include <unistd.h>

#include "common/foundation/debuglog.h"
#include "common/platform/thread.h"

namespace {

constexpr unsigned kMaskBits = 64;

std::optional<AffinityMask> ThreadMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process id 0 means the calling thread. An empty optional keeps a failed call apart from a
    // mask with no bits.
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return std::nullopt;
    }
    AffinityMask mask = 0;
    for (unsigned cpu = 0; cpu < kMaskBits; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            // The one is widened before the shift; a plain int could not be shifted to bit 40.
            mask |= AffinityMask{1} << cpu;
        }
    }
    return mask;
}

void SetThreadMask(AffinityMask mask)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (unsigned cpu = 0; cpu < kMaskBits; ++cpu) {
        if (mask & (AffinityMask{1} << cpu)) {
            CPU_SET(cpu, &set);
        }
    }
    // The kernel refuses a mask without a usable processor, such as 0. The thread then keeps its
    // old mask, and only the log tells.
    if (sched_setaffinity(0, sizeof set, &set) != 0) {
        LogMessage("sched_setaffinity refused mask %X\n", static_cast<unsigned>(mask));
    }
}

unsigned Low32(std::uint64_t value)
{
    // The log's %X expects an unsigned int, so processors from 32 up do not show there.
    return static_cast<unsigned>(value);
}

// Taken while the library loads, before anything here has narrowed a thread's mask.
const std::optional<AffinityMask> availableAtLoad = ThreadMask();

}  // namespace

void dvmSetTaskAffinity(AffinityMask mask)
{
    SetThreadMask(mask);
    LogMessage("dvmSetTaskAffinity current process %X thread ID %X value %X\n", Low32(getpid()), CurrentThreadId(),
               Low32(mask));
}

AffinityMask dvmGetTaskAffinity()
{
    std::optional<AffinityMask> mask = ThreadMask();
    if (!mask) {
        return 1;
    }
    LogMessage("dvmGetTaskAffinity current process %X thread ID %X value %X\n", Low32(getpid()), CurrentThreadId(),
               Low32(*mask));
    return *mask;
}

AffinityMask dvmGetCpuAvailMask()
{
    if (!availableAtLoad) {
        return 1;
    }
    LogMessage("dvmGetCpuAvailMask current process %X thread ID %X value %X\n", Low32(getpid()), CurrentThreadId(),
               Low32(*availableAtLoad));
    return *availableAtLoad;
}

std::uint32_t dvmGetCurrentCPU()
{
    std::optional<AffinityMask> mask = ThreadMask();
    if (!mask) {
        return 1;
    }
    // This is the lowest processor allowed, not the one running the thread now: mask 0x0C gives 2
    // even while it runs on 3.
    std::uint32_t cpu = LowestProcessor(*mask);
    LogMessage("dvmGetCurrentCPU current process %X thread ID %X value %X - %X\n", Low32(getpid()), CurrentThreadId(),
               cpu, Low32(*mask));
    return cpu;
}

void dvmSetThreadAffinity(AffinityMask mask)
{
    SetThreadMask(mask);
    LogMessage("dvmSetThreadAffinity current thread %X thread ID %X value %X\n", CurrentThreadId(), CurrentThreadId(),
               Low32(mask));
}

std::uint32_t LowestProcessor(AffinityMask mask)
{
    // The builtin is undefined for 0, hence the separate case.
    return mask == 0 ? 0 : static_cast<std::uint32_t>(__builtin_ctzll(mask));
}
