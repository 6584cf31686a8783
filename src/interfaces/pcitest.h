/* The component's exported C interface, for any host, C or C++. Every text is
 * zero-terminated 8-bit XML; every answer is a heap copy that stays valid until the
 * host releases it with the matching FreeLast function, which releases the newest
 * answer of that kind in the whole process. No exception leaves these functions.
 * A host that loads the component with dlopen takes each function's type from its
 * declaration here (decltype or __typeof__). */
#ifndef PCITEST_INTERFACE_H
#define PCITEST_INTERFACE_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
class DataRepository;
#else
typedef struct DataRepository DataRepository;
#endif

#define PCITEST_API __attribute__((visibility("default")))

/* The host's callback: one XML text in, its answer out. The answer is null or a block
 * from the C++ runtime's array new, which the component copies and releases with
 * delete[]. */
typedef char* (*HostCallbackFunction)(const char* xml);
/* A host function that hands out the data repository to use. */
typedef DataRepository* (*DataRepositoryProvider)(void);

/* Selects the locale and loads the message domains; null does nothing. */
PCITEST_API void InitializeTCTranslator(const char* locale);
/* Discards any component unsaved, then creates it, or restores it from the settings'
 * "persistentFilename" when that file exists; a failure leaves no component. */
PCITEST_API void Initialize(const char* settings);
/* Saves the component to the settings' "persistentFilename" (when given), stops and
 * deletes it. A failed save keeps the component. Null settings: no save. */
PCITEST_API void Uninitialize(const char* settings);
PCITEST_API bool IsInitialized(void);
PCITEST_API const char* ExecuteXMLCommand(const char* command);
PCITEST_API void FreeLastExecuteXMLCommandResult(void);
PCITEST_API const char* SetCallback(HostCallbackFunction callback);
PCITEST_API void FreeLastSetCallbackResult(void);
PCITEST_API void SetDataRepositoryProvider(DataRepositoryProvider provider);
/* Writes "<name>.failure.version" in the current directory in factory mode on the
 * diagnostics CD, for a plain file name containing ".so", unless the marker exists. */
PCITEST_API void CreateTestComponentFailureLogFile(const char* componentName);

#ifdef __cplusplus
}
#endif

#endif
