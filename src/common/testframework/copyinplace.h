#pragma once
#include <new>
#include <typeinfo>

#include "common/foundation/persistent.h"

// CopyFrom for classes without assignment: when other is of exactly this class (and not
// this object), this object is destroyed and copy-constructed in place from it.
template <class T>
void CopyInPlace(T& self, const Persistent& other)
{
    if (&other == &self || typeid(other) != typeid(self) || typeid(self) != typeid(T))
        return;
    const T& source = static_cast<const T&>(other);
    self.~T();
    new (&self) T(source);
}
