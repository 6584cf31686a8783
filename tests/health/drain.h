#pragma once
#include <vector>

#include "common/health/model/enumeration.h"

// Every element an enumeration has left, in its order.
template <typename T>
std::vector<T> Drain(Enumeration<T> e)
{
    std::vector<T> out;
    while (e.hasMoreElements())
        out.push_back(e.nextElement());
    return out;
}
