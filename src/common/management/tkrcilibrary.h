#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "common/platform/dynamiclibrary.h"
#include "interfaces/tkrcientrypoints.h"

// The management-processor channel library "tkrci.dll": loaded at the first call and
// kept for the process (a failed load is tried again at the next call), every entry
// point looked up by name at each call. Without the library or an entry point a call
// answers the failure the callers rely on, and a status word the caller passed is set
// to a failure first, so it never holds a stale value.
class TkrciLibrary {
public:
    // The status written where the library gave none.
    static constexpr std::uint32_t kNoLibrary = 1;

    explicit TkrciLibrary(std::string fileName = "tkrci.dll");
    TkrciLibrary(const TkrciLibrary&) = delete;
    TkrciLibrary& operator=(const TkrciLibrary&) = delete;

    // Whether the library is held, loading it when it is not yet.
    bool Load();

    std::uint32_t Initialize();
    // Creates a channel with the fixed queue settings; sleeps 10 ms after the call.
    std::uint32_t Create(TkrCiHandle& handle, std::uint32_t* waitMs);
    // Bytes sent (0 without the library); the outcome in `status`.
    std::uint32_t Send(TkrCiHandle handle, const void* packet, std::uint32_t length, std::uint32_t& status);
    std::uint32_t Recv(TkrCiHandle handle, void* buffer, std::uint32_t length, std::uint32_t& status,
                       std::uint32_t* waitMs);
    std::uint32_t Close(TkrCiHandle handle);
    // The library's text for a status; empty when it gives none.
    std::string StatusMessage(std::uint32_t status);
    std::uint32_t Open(void* first, void* second);
    std::uint32_t PrintBuffer(const void* buffer, std::uint32_t length);

private:
    template <typename Function>
    Function* Bind(const char* name);

    std::string fileName_;
    std::mutex lock_;
    ModuleHandle module_ = nullptr;
};

// The handles the channel interface and the controller each keep.
TkrciLibrary& InterfaceTkrciLibrary();
TkrciLibrary& ControllerTkrciLibrary();
