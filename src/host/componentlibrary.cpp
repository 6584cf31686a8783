/*
 * Loads a component library and wraps its exported C functions in calls that take and return
 * strings. The constructor resolves every function up front, so a constructed object has no
 * missing entry point. Reply texts belong to the component: each is copied first and released
 * afterwards through the matching export.
 */
#include "host/componentlibrary.h"

#include <dlfcn.h>

namespace pcidiag {
namespace {

std::string DlError()
{
    const char* message = dlerror();
    return message != nullptr ? message : "unknown error";
}

std::string CopyReply(const char* reply)
{
    return reply != nullptr ? std::string(reply) : std::string();
}

}  // namespace

template <class Function>
void ComponentLibrary::Resolve(Function& function, const char* name)
{
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr)
        throw LoadError(std::string("the component does not export ") + name);
    function = reinterpret_cast<Function>(symbol);
}

ComponentLibrary::ComponentLibrary(const std::string& path)
{
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr)
        throw LoadError("cannot load the component: " + DlError());
    try {
        Resolve(initializeTranslator_, "InitializeTCTranslator");
        Resolve(initialize_, "Initialize");
        Resolve(uninitialize_, "Uninitialize");
        Resolve(isInitialized_, "IsInitialized");
        Resolve(execute_, "ExecuteXMLCommand");
        Resolve(freeExecuteResult_, "FreeLastExecuteXMLCommandResult");
        Resolve(setCallback_, "SetCallback");
        Resolve(freeCallbackResult_, "FreeLastSetCallbackResult");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the handle is closed here.
        dlclose(handle_);
        throw;
    }
}

ComponentLibrary::~ComponentLibrary()
{
    dlclose(handle_);
}

void ComponentLibrary::InitializeTranslator(const std::string& locale) const
{
    initializeTranslator_(locale.c_str());
}

void ComponentLibrary::Initialize(const std::string& settings) const
{
    initialize_(settings.c_str());
}

void ComponentLibrary::Uninitialize(const std::string& settings) const
{
    uninitialize_(settings.c_str());
}

void ComponentLibrary::Discard() const
{
    // Passes null, whereas Uninitialize passes a text even when the settings are empty.
    uninitialize_(nullptr);
}

bool ComponentLibrary::IsInitialized() const
{
    return isInitialized_();
}

std::string ComponentLibrary::Execute(const std::string& command) const
{
    {
        const std::lock_guard lock(replyMutex_);
        ++commandsUnderWay_;
    }
    // Called without the lock, so another thread can send a command, such as a cancel, while a
    // long one runs.
    const char* answer = execute_(command.c_str());
    const std::lock_guard lock(replyMutex_);
    std::string reply = CopyReply(answer);
    ++unreleasedReplies_;
    // Replies are released only when no command is under way, so no release can hit a text that
    // another thread has yet to copy. If two commands overlap, the first to finish leaves its
    // reply unreleased and the second releases both.
    if (--commandsUnderWay_ == 0) {
        for (; unreleasedReplies_ > 0; --unreleasedReplies_)
            freeExecuteResult_();
    }
    return reply;
}

std::string ComponentLibrary::SetCallback(CallbackFunction callback) const
{
    std::string reply = CopyReply(setCallback_(callback));
    freeCallbackResult_();
    return reply;
}

}  // namespace pcidiag
