#include "common/foundation/indexedpointer.h"

void indexed_pointer::AddReference(Persistent** location)
{
    if (location != nullptr && *location == object_)
        locations_.insert(location);
}

void indexed_pointer::SetTarget(Persistent* object)
{
    // A location its holder has since pointed elsewhere is left alone.
    for (Persistent** location : locations_) {
        if (*location == object_)
            *location = object;
    }
    if (object_ != object)
        delete object_;
    object_ = object;
}
