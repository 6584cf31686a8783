#pragma once
// Marks a function of the component's exported C interface. Everything else stays
// hidden (the build uses -fvisibility=hidden and a version script).
#define PMR_EXPORT extern "C" __attribute__((visibility("default")))
