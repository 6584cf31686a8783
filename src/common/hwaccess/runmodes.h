#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/foundation/export.h"
#include "common/foundation/xmlobject.h"

// The environment the library runs in, from diagconfig.xml (read once), the
// environment variables CORVANE and JEXADIAGS_CD (read at every call) and the WinPE
// registry key (asked once). Queries never throw.
class RunModes {
public:
    // Whether an environment variable is set (to anything, even the empty text).
    using EnvironmentProbe = std::function<bool(const char* name)>;

    explicit RunModes(std::string configPath = "diagconfig.xml", EnvironmentProbe isSet = {});
    RunModes(const RunModes&) = delete;
    RunModes& operator=(const RunModes&) = delete;

    bool IsCorvane() const;
    bool IsDiagsCD() const;
    bool IsOnline() const;
    bool IsFactory();
    bool IsVantrel();
    // "mode/@surveyOnly" is "1" and "mode/@envior" names the current environment.
    bool IsSurveyOnly();
    // False only when "vm/@healthDriver" is exactly "0".
    bool UseHealthDriver();
    bool IsWinPE();
    // The sibling component's alternative USB enumeration; rereads the file every time.
    bool UseProcFs() const;
    // Back to the state before the first query: the file and the WinPE key are asked
    // again. For tests, and a host that reloads the library.
    void Forget();

private:
    // The value at `path` of diagconfig.xml, loading it first when not yet loaded.
    std::string ConfigValue(const std::string& path);
    bool ConfigHas(const std::string& child);
    void LoadDiagConfig();

    const std::string configPath_;
    const EnvironmentProbe isSet_;
    std::mutex mutex_;
    XmlObject diagConfig_;
    bool loaded_ = false;
    std::optional<bool> winPe_;
};

// The process's run modes, as the exports answer them.
RunModes& ProcessRunModes();
bool dvmUseProcFs();

PMR_EXPORT int dvmIsCorvane();
PMR_EXPORT int dvmIsDiagsCD();
PMR_EXPORT int dvmIsFactory();
PMR_EXPORT int dvmIsVantrel();
PMR_EXPORT int dvmIsOnline();
PMR_EXPORT int dvmIsSurveyOnly();
PMR_EXPORT int dvmUseHealthDriver();
PMR_EXPORT int dvmIsWinPE();
