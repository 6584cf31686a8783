#pragma once
#include <cstdint>
#include <string>
#include <typeinfo>

class ptstream;

// Base of every object that the persistence streams write and read back. Persistent
// has no data; copying it copies nothing.
class Persistent {
public:
    Persistent() = default;
    Persistent(const Persistent&) {}
    Persistent& operator=(const Persistent&) { return *this; }
    virtual ~Persistent() = default;

    // Written before the object's body; 0 for every class of the library.
    virtual std::uint32_t GetVersion() const { return 0; }
    // Writes the members when storing (stream.AsWriter()), otherwise reads them back in
    // the same order (stream.AsReader()); version is the number read, 0 when writing.
    virtual void Serialize(ptstream& stream, bool storing, std::uint32_t version) = 0;
    // Becomes a copy of other when other is of exactly this class; otherwise nothing.
    virtual void CopyFrom(const Persistent& other) = 0;
    // The name under which the class is registered (normally the class name).
    virtual std::string GetClassName() const = 0;
    // A new heap copy.
    virtual Persistent* Clone() const = 0;
};

// The usual CopyFrom: assignment from an object of exactly the same class, nothing for
// another class or for self. Use as `void CopyFrom(const Persistent& o) override
// { CopyFromSameClass(*this, o); }`.
template <class T>
void CopyFromSameClass(T& self, const Persistent& other)
{
    if (&other != &self && typeid(other) == typeid(self))
        self = static_cast<const T&>(other);
}
