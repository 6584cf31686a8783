#pragma once
#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "interfaces/pcitest.h"

// The fixture component library as a host sees it: loaded with dlopen, driven only
// through its exported C functions. It shares the core, and so the run modes, the debug
// switch and the component, with the program that loads it.
class LoadedComponent {
public:
    using Callback = HostCallbackFunction;

    explicit LoadedComponent(const std::string& path = FIXTURE_LIBRARY)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle_ == nullptr) {
            throw std::runtime_error(dlerror());
        }
        Bind(initializeTranslator, "InitializeTCTranslator");
        Bind(initialize, "Initialize");
        Bind(uninitialize, "Uninitialize");
        Bind(isInitialized, "IsInitialized");
        Bind(execute, "ExecuteXMLCommand");
        Bind(freeLastExecute, "FreeLastExecuteXMLCommandResult");
        Bind(setCallback, "SetCallback");
        Bind(freeLastCallback, "FreeLastSetCallbackResult");
        Bind(createFailureLogFile, "CreateTestComponentFailureLogFile");
        Bind(startCount, "FixtureStartCount");
        Bind(stopCount, "FixtureStopCount");
        Bind(waitStarted, "FixtureWaitStarted");
    }
    // The library stays loaded: the answers it handed out may still be read.
    LoadedComponent(const LoadedComponent&) = delete;
    LoadedComponent& operator=(const LoadedComponent&) = delete;

    // The answer copied, then released as a host does.
    std::string Command(const std::string& xml)
    {
        const char* answer = execute(xml.c_str());
        std::string copy = answer != nullptr ? answer : "(null)";
        freeLastExecute();
        return copy;
    }
    std::string RegisterCallback(Callback callback)
    {
        const char* answer = setCallback(callback);
        std::string copy = answer != nullptr ? answer : "(null)";
        freeLastCallback();
        return copy;
    }

    decltype(&::InitializeTCTranslator) initializeTranslator = nullptr;
    decltype(&::Initialize) initialize = nullptr;
    decltype(&::Uninitialize) uninitialize = nullptr;
    decltype(&::IsInitialized) isInitialized = nullptr;
    decltype(&::ExecuteXMLCommand) execute = nullptr;
    decltype(&::FreeLastExecuteXMLCommandResult) freeLastExecute = nullptr;
    decltype(&::SetCallback) setCallback = nullptr;
    decltype(&::FreeLastSetCallbackResult) freeLastCallback = nullptr;
    decltype(&::CreateTestComponentFailureLogFile) createFailureLogFile = nullptr;
    int (*startCount)() = nullptr;
    int (*stopCount)() = nullptr;
    bool (*waitStarted)() = nullptr;

private:
    template <typename F>
    void Bind(F& function, const char* name)
    {
        void* symbol = dlsym(handle_, name);
        if (symbol == nullptr) {
            throw std::runtime_error(std::string("missing export ") + name);
        }
        function = reinterpret_cast<F>(symbol);
    }

    void* handle_;
};
