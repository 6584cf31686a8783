#pragma once
#include <string>

#include "common/hwaccess/datarepository.h"
#include "common/testframework/testcomponent.h"
#include "interfaces/pcitest.h"

// Makes the concrete component: a new component with the defaults (the settings are not
// used). The component registers its one factory when it is loaded
// (PCITEST_REGISTER_COMPONENT); returns true.
using ComponentFactory = TestComponent* (*)(const std::string& settings);
bool RegisterComponentFactory(ComponentFactory factory);
#define PCITEST_REGISTER_COMPONENT(factory)                                                     \
    namespace {                                                                                 \
    [[maybe_unused]] const bool componentFactoryRegistered = RegisterComponentFactory(factory); \
    }
