#pragma once
#include <string>

#include "common/foundation/export.h"
#include "common/hwaccess/datarepository.h"
#include "common/testframework/testcomponent.h"

// The component's C interface. Every text is zero-terminated 8-bit XML; every answer is
// a heap copy that stays valid until the host releases it with the matching FreeLast
// function, which releases the newest answer of that kind in the whole process. No
// exception leaves these functions.

// Selects the locale and loads the message domains; null does nothing.
PMR_EXPORT void InitializeTCTranslator(const char* locale);
// Discards any component unsaved, then creates it, or restores it from the settings'
// "persistentFilename" when that file exists; a failure leaves no component.
PMR_EXPORT void Initialize(const char* settings);
// Saves the component to the settings' "persistentFilename" (when given), stops and
// deletes it. A failed save keeps the component. Null settings: no save.
PMR_EXPORT void Uninitialize(const char* settings);
PMR_EXPORT bool IsInitialized();
PMR_EXPORT const char* ExecuteXMLCommand(const char* command);
PMR_EXPORT void FreeLastExecuteXMLCommandResult();
PMR_EXPORT const char* SetCallback(HostCallbackFunction callback);
PMR_EXPORT void FreeLastSetCallbackResult();
PMR_EXPORT void SetDataRepositoryProvider(DataRepositoryProvider provider);
// Writes "<name>.failure.version" in the current directory in factory mode on the
// diagnostics CD, for a plain file name containing ".so", unless the marker exists.
PMR_EXPORT void CreateTestComponentFailureLogFile(const char* componentName);

// Supplied by the concrete component: a new component with the defaults (the settings
// are not used).
TestComponent* CreateTestComponent(const std::string& settings);
