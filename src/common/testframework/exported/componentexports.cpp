// A component library's exported C interface: each function hands the call to the
// framework in the core, which holds the process's one component.
#include "common/testframework/exportedinterface.h"

void* PmrAlloc(std::size_t size)
{
    // Goes through the table because the plain name PmrAlloc would mean this very function here
    // and recurse without end. The functions below follow the same pattern.
    return FrameworkExports().pmrAlloc(size);
}

void PmrFree(void* block)
{
    FrameworkExports().pmrFree(block);
}

int dvmIsCorvane()
{
    return FrameworkExports().isCorvane();
}

int dvmIsDiagsCD()
{
    return FrameworkExports().isDiagsCD();
}

int dvmIsFactory()
{
    return FrameworkExports().isFactory();
}

int dvmIsVantrel()
{
    return FrameworkExports().isVantrel();
}

int dvmIsOnline()
{
    return FrameworkExports().isOnline();
}

int dvmIsSurveyOnly()
{
    return FrameworkExports().isSurveyOnly();
}

int dvmUseHealthDriver()
{
    return FrameworkExports().useHealthDriver();
}

int dvmIsWinPE()
{
    return FrameworkExports().isWinPE();
}

void InitializeTCTranslator(const char* locale)
{
    FrameworkExports().initializeTranslator(locale);
}

void Initialize(const char* settings)
{
    // The core first stops a component still running, without saving it. A failure is logged
    // rather than returned, so IsInitialized tells whether a new one was made.
    FrameworkExports().initialize(settings);
}

void Uninitialize(const char* settings)
{
    // The component is saved only if the settings name a persistence file; null stops it unsaved.
    FrameworkExports().uninitialize(settings);
}

bool IsInitialized()
{
    return FrameworkExports().isInitialized();
}

const char* ExecuteXMLCommand(const char* command)
{
    // The text stays in the core's reply list until it is released from there. Null comes back
    // only when not even an error answer could be made.
    return FrameworkExports().executeCommand(command);
}

void FreeLastExecuteXMLCommandResult()
{
    FrameworkExports().freeLastCommandResult();
}

const char* SetCallback(HostCallbackFunction callback)
{
    return FrameworkExports().setCallback(callback);
}

void FreeLastSetCallbackResult()
{
    // Callback answers have a list of their own, so this leaves command replies untouched.
    FrameworkExports().freeLastCallbackResult();
}

void SetDataRepositoryProvider(DataRepositoryProvider provider)
{
    FrameworkExports().setDataRepositoryProvider(provider);
}

void CreateTestComponentFailureLogFile(const char* componentName)
{
    FrameworkExports().createFailureLogFile(componentName);
}
