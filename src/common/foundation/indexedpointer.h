#pragma once
#include <cstdint>
#include <set>

#include "common/foundation/persistent.h"

// An entry of a stream's object index: the object (not owned), its stream index and the
// pointer locations that refer to it and must follow it when it moves.
class indexed_pointer {
public:
    indexed_pointer(Persistent* object, std::uint32_t index) : object_(object), index_(index) {}
    virtual ~indexed_pointer() = default;

    Persistent* GetObject() const { return object_; }
    std::uint32_t GetIndex() const { return index_; }

    // Adds the location only while it holds the entry's object.
    void AddReference(Persistent** location);
    // Re-points every location still holding the entry's object to object, deletes the previous
    // object and refers to object from then on.
    void SetTarget(Persistent* object);
    // Refers to object from then on, leaving locations and the previous object alone.
    void Retarget(Persistent* object) { object_ = object; }

private:
    Persistent* object_;
    std::uint32_t index_;
    std::set<Persistent**> locations_;
};
