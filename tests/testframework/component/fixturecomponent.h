#pragma once
#include <atomic>
#include <new>
#include <string>
#include <typeinfo>

#include "common/foundation/export.h"
#include "common/foundation/persistent.h"
#include "common/testframework/testcomponent.h"

// A small component for tests of the framework: one device class with tests that pass,
// fail, throw each kind of error, take parameters, prompt, and wait to be cancelled.

// Counters and signals a test reads through the loaded library.
PMR_EXPORT int FixtureStartCount();
PMR_EXPORT int FixtureStopCount();
// True once the "wait" test's first try is running.
PMR_EXPORT bool FixtureWaitStarted();

// CopyFrom for classes without assignment: destroy and copy-construct in place.
template <class T>
void RebuildFrom(T& self, const Persistent& other)
{
    if (&other == &self || typeid(other) != typeid(self)) {
        return;
    }
    const T& source = static_cast<const T&>(other);
    self.~T();
    new (&self) T(source);
}

class FixtureComponent : public TestComponent {
public:
    FixtureComponent() = default;
    FixtureComponent(const FixtureComponent& other) = default;
    ~FixtureComponent() override;

    // The base's members, then a note of its own, as a concrete component appends.
    void Serialize(ptstream& stream, bool storing, std::uint32_t version) override;
    void CopyFrom(const Persistent& other) override;
    std::string GetClassName() const override;  // "FixtureComponent"
    Persistent* Clone() const override;

    void Start() override;
    void Stop() override;
    // <diagRun failCatalog="1"/> makes the next catalog fail with a framework error.
    void DiagRunBegin(XmlObject& diagRun) override;
    std::string Catalog() override;
    // Two devices, "fixture0" and "fixture1".
    std::string ID() override;

private:
    bool failCatalog_ = false;
    std::string note_ = "fixture";
};
