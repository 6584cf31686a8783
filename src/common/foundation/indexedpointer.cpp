#include "common/foundation/indexedpointer.h"

void indexed_pointer::AddReference(Persistent** location)
{
    if (location != nullptr && *location == m_object)
        m_locations.insert(location);
}

void indexed_pointer::SetTarget(Persistent* object)
{
    // A location its holder has since pointed elsewhere is left alone.
    for (Persistent** location : m_locations) {
        if (*location == m_object)
            *location = object;
    }
    if (m_object != object)
        delete m_object;
    m_object = object;
}
