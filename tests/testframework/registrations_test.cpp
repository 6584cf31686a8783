/*
 * Checks through a shared helper that each listed framework class can be made again from its name.
 */
#include "registrycheck.h"

namespace {

TEST(FrameworkRegistrations, EveryPersistentClassIsMadeAgainFromItsName)
{
    for (const char* name : {"Interface", "SearchDevice", "BooleanParameter", "StringParameter", "EnumOption",
                             "EnumerationParameter", "ParameterList"})
        ExpectMadeAgainFromItsName(name);
}

}  // namespace
