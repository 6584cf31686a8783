/*
 * Tells which environment the process runs in from environment variables, diagconfig.xml and a
 * registry key. Configuration queries go through ConfigValue or ConfigHas, which take the mutex,
 * load the file if no load has succeeded yet, and search the kept document. The exported functions
 * ask the one ProcessRunModes object through Exported, which turns the answer into 1 or 0.
 * UseProcFs stands apart and parses the file into a document of its own.
 */
#include "common/hwaccess/runmodes.h"

#include <cstdlib>
#include <exception>

#include "common/foundation/debuglog.h"
#include "common/foundation/fileexists.h"
#include "common/platform/systemregistry.h"

namespace {

const char kWinPeKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\WinPe";

bool VariableIsSet(const char* name)
{
    return std::getenv(name) != nullptr;
}

// Loads the file into `element`; false (logged) when the load throws.
bool LoadLogged(XmlObject& element, const std::string& path)
{
    try {
        element.Load(path);
        return true;
    } catch (const std::exception& error) {
        LogMessage("%s\n", error.what());
    } catch (...) {
        LogMessage("%s\n", "unknown error loading diagconfig.xml");
    }
    return false;
}

// An export's answer; no exception leaves the C interface (what a query cannot
// answer counts as its default).
template <typename Query>
int Exported(Query query, int fallback) noexcept
{
    try {
        // ProcessRunModes is called inside the try, so a throw while the object is first
        // constructed also gives the fallback.
        return query(ProcessRunModes()) ? 1 : 0;
    } catch (...) {
        return fallback;
    }
}

}  // namespace

// An empty probe is replaced by the getenv one, so the queries can call isSet_ without testing it.
RunModes::RunModes(std::string configPath, EnvironmentProbe isSet)
    : configPath_(std::move(configPath)), isSet_(isSet ? std::move(isSet) : EnvironmentProbe(&VariableIsSet))
{}

bool RunModes::IsCorvane() const
{
    return isSet_("CORVANE");
}

bool RunModes::IsDiagsCD() const
{
    return isSet_("JEXADIAGS_CD");
}

bool RunModes::IsOnline() const
{
    return !IsCorvane() && !IsDiagsCD();
}

// The presence of the element decides; its content is not looked at.
bool RunModes::IsFactory()
{
    return ConfigHas("factory");
}

bool RunModes::IsVantrel()
{
    return ConfigHas("vantrel");
}

bool RunModes::IsSurveyOnly()
{
    // The order decides when several modes apply: a factory element wins over both variables, and
    // JEXADIAGS_CD wins over CORVANE. The mutex is not recursive and each configuration query
    // locks it, so it must not be held here.
    const char* environment = IsFactory() ? "factory" : IsDiagsCD() ? "diagscd" : IsCorvane() ? "corvane" : "online";
    return ConfigValue("mode/@surveyOnly") == "1" && ConfigValue("mode/@envior") == environment;
}

bool RunModes::UseHealthDriver()
{
    return ConfigValue("vm/@healthDriver") != "0";
}

bool RunModes::IsWinPE()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The optional tells "not asked yet" from "asked, and no", so a negative answer is kept too.
    // If the query throws, it stays empty and the next call asks again.
    if (!winPe_) {
        winPe_ = CurrentSystemRegistry()->OpenKey(kWinPeKey);
    }
    return *winPe_;
}

// Needs no lock, since it reads only the constant path and a local document.
bool RunModes::UseProcFs() const
{
    if (!fileExists(configPath_)) {
        return false;
    }
    XmlObject config;
    if (!LoadLogged(config, configPath_) || config.GetValue("tc[@#name='vosker']/@useProcFs") != "1") {
        return false;
    }
    LogMessage("USING PROC/BUS/USB forcing from diagconfig\n");
    return true;
}

std::string RunModes::ConfigValue(const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadDiagConfig();
    // The returned string is built before the lock is released, so a later Forget cannot change
    // it.
    return diagConfig_.GetValue(path);
}

bool RunModes::ConfigHas(const std::string& child)
{
    std::lock_guard<std::mutex> lock(mutex_);
    LoadDiagConfig();
    return diagConfig_.SelectFirst(child) != nullptr;
}

// The caller must hold mutex_. After a failed load loaded_ stays false: the current query searches
// an empty document and the next one tries the file again.
void RunModes::LoadDiagConfig()
{
    if (loaded_) {
        return;
    }
    // A file that fails to parse must not leave half a document behind: load aside.
    XmlObject config;
    if (LoadLogged(config, configPath_)) {
        diagConfig_ = std::move(config);
        loaded_ = true;
    }
}

// Clears the document, its flag and the WinPE answer under one lock, so no query sees them half
// reset. The path and the probe stay.
void RunModes::Forget()
{
    const std::lock_guard<std::mutex> guard(mutex_);
    diagConfig_ = XmlObject();
    loaded_ = false;
    winPe_.reset();
}

RunModes& ProcessRunModes()
{
    static RunModes modes;
    return modes;
}

bool dvmUseProcFs()
{
    return Exported([](RunModes& modes) { return modes.UseProcFs(); }, 0) != 0;
}

int dvmIsCorvane()
{
    return Exported([](RunModes& modes) { return modes.IsCorvane(); }, 0);
}

int dvmIsDiagsCD()
{
    return Exported([](RunModes& modes) { return modes.IsDiagsCD(); }, 0);
}

int dvmIsFactory()
{
    return Exported([](RunModes& modes) { return modes.IsFactory(); }, 0);
}

int dvmIsVantrel()
{
    return Exported([](RunModes& modes) { return modes.IsVantrel(); }, 0);
}

int dvmIsOnline()
{
    // The fallback is 1, so a query that throws counts as online, the normal mode when neither
    // variable is set.
    return Exported([](RunModes& modes) { return modes.IsOnline(); }, 1);
}

int dvmIsSurveyOnly()
{
    return Exported([](RunModes& modes) { return modes.IsSurveyOnly(); }, 0);
}

int dvmUseHealthDriver()
{
    // The fallback is 1 here as well, matching UseHealthDriver, which is true unless the file says
    // "0".
    return Exported([](RunModes& modes) { return modes.UseHealthDriver(); }, 1);
}

int dvmIsWinPE()
{
    return Exported([](RunModes& modes) { return modes.IsWinPE(); }, 0);
}
