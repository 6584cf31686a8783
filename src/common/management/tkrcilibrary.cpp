/*
 * Forwards calls to TkrCi functions in a library that is loaded at run time. Each call goes
 * through Bind, which loads the module if needed and looks the function up by name, so no setup
 * call has to come first. Without a function, callers get kNoLibrary, 0 or an empty string.
 */
#include "common/management/tkrcilibrary.h"

#include <exception>

#include "common/foundation/debuglog.h"
#include "common/foundation/systime.h"

TkrciLibrary::TkrciLibrary(std::string fileName) : fileName_(std::move(fileName)) {}

bool TkrciLibrary::Load()
{
    // Covers both the test and the load, so two threads cannot each load the module.
    std::lock_guard<std::mutex> guard(lock_);
    if (module_ == nullptr) {
        try {
            module_ = loadLibraryOrThrow(fileName_);
        } catch (const std::exception& e) {
            LogMessage("%s\n", e.what());  // tried again at the next call
        }
    }
    return module_ != nullptr;
}

template <typename Function>
Function* TkrciLibrary::Bind(const char* name)
{
    if (!Load())
        return nullptr;
    Function* function = nullptr;
    bindLibraryFunction(module_, function, name);
    return function;
}

std::uint32_t TkrciLibrary::Initialize()
{
    auto* initialize = Bind<tkrci::InitializeFn>("TkrCiInitialize");
    return initialize ? initialize(nullptr) : kNoLibrary;
}

std::uint32_t TkrciLibrary::Create(TkrCiHandle& handle, std::uint32_t* waitMs)
{
    auto* create = Bind<tkrci::CreateFn>("TkrCiCreate");
    if (!create)
        return kNoLibrary;
    const std::uint32_t status = create(nullptr, &handle, 3, 4096, 3, 4096, 0, waitMs);
    // Runs whether or not the create succeeded, but not when the function is missing.
    SleepMs(10);
    return status;
}

std::uint32_t TkrciLibrary::Send(TkrCiHandle handle, const void* packet, std::uint32_t length, std::uint32_t& status)
{
    // Set beforehand because the return value is not a status: a missing library returns 0, and
    // only this tells the caller why.
    status = kNoLibrary;
    auto* send = Bind<tkrci::SendFn>("TkrCiSend");
    return send ? send(handle, packet, length, &status, nullptr) : 0;
}

std::uint32_t TkrciLibrary::Recv(TkrCiHandle handle, void* buffer, std::uint32_t length, std::uint32_t& status,
                                 std::uint32_t* waitMs)
{
    status = kNoLibrary;
    auto* recv = Bind<tkrci::RecvFn>("TkrCiRecv");
    return recv ? recv(handle, buffer, length, &status, waitMs) : 0;
}

std::uint32_t TkrciLibrary::Close(TkrCiHandle handle)
{
    auto* close = Bind<tkrci::CloseFn>("TkrCiClose");
    return close ? close(handle) : kNoLibrary;
}

std::string TkrciLibrary::StatusMessage(std::uint32_t status)
{
    auto* message = Bind<tkrci::StatusMessageFn>("TkrCiStatusMessage");
    const char* text = message ? message(status) : nullptr;
    // A std::string must not be built from a null pointer, so that case becomes empty text.
    return text ? text : "";
}

std::uint32_t TkrciLibrary::Open(void* first, void* second)
{
    auto* open = Bind<tkrci::OpenFn>("TkrCiOpen");
    return open ? open(first, second) : kNoLibrary;
}

std::uint32_t TkrciLibrary::PrintBuffer(const void* buffer, std::uint32_t length)
{
    auto* print = Bind<tkrci::PrintBufferFn>("TkrCiPrintBuffer");
    return print ? print(buffer, length) : 0;
}

// Separate from the controller's instance, with its own module handle and lock; created at the
// first call.
TkrciLibrary& InterfaceTkrciLibrary()
{
    static TkrciLibrary library;
    return library;
}

TkrciLibrary& ControllerTkrciLibrary()
{
    static TkrciLibrary library;
    return library;
}
