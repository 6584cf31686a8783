#include "common/testframework/exports.h"
#include "fixturecomponent.h"

TestComponent* CreateTestComponent(const std::string& /*settings*/)
{
    return new FixtureComponent();
}
