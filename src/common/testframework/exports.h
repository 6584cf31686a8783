#pragma once
#include <string>

#include "common/hwaccess/datarepository.h"
#include "common/testframework/testcomponent.h"
#include "interfaces/pcitest.h"

// Supplied by the concrete component: a new component with the defaults (the settings
// are not used).
TestComponent* CreateTestComponent(const std::string& settings);
