#pragma once
#include <cstdint>

// Processor affinity. On Linux a library must not move the whole host process, so the
// "task" forms act on the calling thread, as the thread form does. Masks hold the
// first 64 processors.
using AffinityMask = std::uint64_t;

void dvmSetTaskAffinity(AffinityMask mask);
// The calling thread's mask; 1 when the system cannot tell.
AffinityMask dvmGetTaskAffinity();
// The processors available to the process: those it was allowed when the library
// loaded; 1 when the system cannot tell.
AffinityMask dvmGetCpuAvailMask();
// The lowest processor in the calling thread's mask (0 for an empty mask); 1 when the
// system cannot tell.
std::uint32_t dvmGetCurrentCPU();
void dvmSetThreadAffinity(AffinityMask mask);
// The index of the lowest set bit; 0 for an empty mask.
std::uint32_t LowestProcessor(AffinityMask mask);
