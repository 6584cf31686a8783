/*
 * Builds the core's function table on first use and hands out a reference to it.
 */
#include "common/testframework/exportedinterface.h"

const ExportedInterface& FrameworkExports()
{
    // Entries are matched to the struct by position. Several share one signature, so two swapped
    // lines would still compile and route calls to the wrong function.
    static const ExportedInterface exports = {
        &PmrAlloc,
        &PmrFree,
        &dvmIsCorvane,
        &dvmIsDiagsCD,
        &dvmIsFactory,
        &dvmIsVantrel,
        &dvmIsOnline,
        &dvmIsSurveyOnly,
        &dvmUseHealthDriver,
        &dvmIsWinPE,
        &InitializeTCTranslator,
        &Initialize,
        &Uninitialize,
        &IsInitialized,
        &ExecuteXMLCommand,
        &FreeLastExecuteXMLCommandResult,
        &SetCallback,
        &FreeLastSetCallbackResult,
        &SetDataRepositoryProvider,
        &CreateTestComponentFailureLogFile,
    };
    return exports;
}
