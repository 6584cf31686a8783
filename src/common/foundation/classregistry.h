#pragma once
#include <string>

#include "common/foundation/persistent.h"

// A registered class: its name and a creator returning a new default object.
struct ClassRecord {
    std::string className;
    Persistent* (*creator)();
};

// The process-wide table from class name to record, filled while the library loads and
// read without a lock afterwards. Names are compared exactly.
class ClassRegistry {
public:
    // A name already present keeps its first record.
    static void Register(const ClassRecord& record);
    // The record of that name, or null.
    static const ClassRecord* Find(const std::string& className);
};

// One static registrar per persistable class: registers the class under the name a
// default object reports from GetClassName.
template <class T>
class ClassRegistrar {
public:
    ClassRegistrar()
    {
        const T probe{};
        ClassRegistry::Register({probe.GetClassName(), []() -> Persistent* { return new T(); }});
    }
};

// In the class's .cpp file, at namespace scope: PCITEST_REGISTER_CLASS(XmlObject);
#define PCITEST_REGISTER_CLASS(T)               \
    namespace {                                 \
    const ClassRegistrar<T> classRegistrar_##T; \
    }
