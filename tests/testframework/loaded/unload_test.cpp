// A host may close the component while the core stays loaded (the core is held by the
// libraries the component loaded, or by the host itself); the core keeps the component's
// class records and factory, which must still point into loaded code.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "common/foundation/classregistry.h"
#include "support/freshprocess.h"

TEST(ClosedComponent, TheCoresRecordsOfItsClassesStillPointIntoLoadedCode)
{
    InFreshProcess([] {
        void* library = dlopen(FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        const ClassRecord* record = ClassRegistry::Find("FixtureDevice");
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(dlclose(library), 0);

        Dl_info where{};
        EXPECT_NE(dladdr(reinterpret_cast<void*>(record->creator), &where), 0)
            << "the record's creator lies in unmapped code";
        // Loading it again gives the component the core already knows.
        void* again = dlopen(FIXTURE_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        EXPECT_NE(again, nullptr);
    });
}
