#pragma once
#include "common/foundation/allocator.h"
#include "common/hwaccess/runmodes.h"
#include "interfaces/pcitest.h"

// The framework's side of the component's exported C functions. The core keeps those
// names to itself, so that each component library defines them (and only them) and every
// library and program of the process reaches the same component; a library forwards
// each call through this table.
struct ExportedInterface {
    decltype(&::PmrAlloc) pmrAlloc;
    decltype(&::PmrFree) pmrFree;
    decltype(&::dvmIsCorvane) isCorvane;
    decltype(&::dvmIsDiagsCD) isDiagsCD;
    decltype(&::dvmIsFactory) isFactory;
    decltype(&::dvmIsVantrel) isVantrel;
    decltype(&::dvmIsOnline) isOnline;
    decltype(&::dvmIsSurveyOnly) isSurveyOnly;
    decltype(&::dvmUseHealthDriver) useHealthDriver;
    decltype(&::dvmIsWinPE) isWinPE;
    decltype(&::InitializeTCTranslator) initializeTranslator;
    decltype(&::Initialize) initialize;
    decltype(&::Uninitialize) uninitialize;
    decltype(&::IsInitialized) isInitialized;
    decltype(&::ExecuteXMLCommand) executeCommand;
    decltype(&::FreeLastExecuteXMLCommandResult) freeLastCommandResult;
    decltype(&::SetCallback) setCallback;
    decltype(&::FreeLastSetCallbackResult) freeLastCallbackResult;
    decltype(&::SetDataRepositoryProvider) setDataRepositoryProvider;
    decltype(&::CreateTestComponentFailureLogFile) createFailureLogFile;
};

const ExportedInterface& FrameworkExports();
