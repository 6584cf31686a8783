#pragma once
#include <mutex>
#include <stdexcept>
#include <string>

#include "interfaces/pcitest.h"

namespace pcidiag {

// The component library does not load or lacks an exported function.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using CallbackFunction = HostCallbackFunction;

// The component loaded with dlopen and reached only through its exported C functions.
// Every reply is copied at once. The component keeps one reply list for the whole
// process and a release takes its newest block, so replies are released only while no
// other command is under way (a cancel sent during a test): until then they wait.
class ComponentLibrary {
public:
    explicit ComponentLibrary(const std::string& path);  // throws LoadError
    ComponentLibrary(const ComponentLibrary&) = delete;
    ComponentLibrary& operator=(const ComponentLibrary&) = delete;
    ~ComponentLibrary();

    void InitializeTranslator(const std::string& locale) const;
    void Initialize(const std::string& settings) const;
    void Uninitialize(const std::string& settings) const;
    // Uninitialize without settings: the component goes unsaved.
    void Discard() const;
    bool IsInitialized() const;
    std::string Execute(const std::string& command) const;
    std::string SetCallback(CallbackFunction callback) const;

private:
    template <class Function>
    void Resolve(Function& function, const char* name);

    mutable std::mutex replyMutex_;
    mutable int commandsUnderWay_ = 0;
    mutable int unreleasedReplies_ = 0;
    void* handle_ = nullptr;
    decltype(&::InitializeTCTranslator) initializeTranslator_ = nullptr;
    decltype(&::Initialize) initialize_ = nullptr;
    decltype(&::Uninitialize) uninitialize_ = nullptr;
    decltype(&::IsInitialized) isInitialized_ = nullptr;
    decltype(&::ExecuteXMLCommand) execute_ = nullptr;
    decltype(&::FreeLastExecuteXMLCommandResult) freeExecuteResult_ = nullptr;
    decltype(&::SetCallback) setCallback_ = nullptr;
    decltype(&::FreeLastSetCallbackResult) freeCallbackResult_ = nullptr;
};

}  // namespace pcidiag
