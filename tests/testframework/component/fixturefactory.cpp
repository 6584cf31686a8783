/*
 * Supplies the factory that creates a FixtureComponent, ignoring its settings, and registers it.
 */
#include "common/testframework/exports.h"
#include "fixturecomponent.h"

namespace {

TestComponent* CreateFixtureComponent(const std::string& /*settings*/)
{
    return new FixtureComponent();
}

}  // namespace

PCITEST_REGISTER_COMPONENT(&CreateFixtureComponent)
