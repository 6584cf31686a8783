#pragma once
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>

#include "standins/linux/hardwareaccess.h"

// The journal of a simulated machine: one line per access, appended and flushed at
// once, so a test can read what its code did to the hardware.
class MachineTrace {
public:
    MachineTrace() = default;  // journals nothing
    explicit MachineTrace(const std::string& path);
    ~MachineTrace();
    MachineTrace(const MachineTrace&) = delete;
    MachineTrace& operator=(const MachineTrace&) = delete;

    bool enabled() const { return file_ != nullptr; }
    void Write(const std::string& line);
    // Builds the line only when there is a journal: accesses are frequent, journals rare.
    template <class MakeLine>
    requires std::is_invocable_r_v<std::string, MakeLine>
    void Write(MakeLine&& makeLine)
    {
        if (enabled())
            Write(std::string(makeLine()));
    }

    // Line pieces shared by the writers.
    static std::string Address(const PciAddress& at);
    static std::string Hex(uint64_t value);
    static std::string Bytes(const uint8_t* bytes, uint32_t length);
    // "= <bytes>" on success, "error N" on refusal.
    static std::string Outcome(uint32_t error, const uint8_t* bytes, uint32_t length);

private:
    std::mutex lock_;
    std::FILE* file_ = nullptr;
};
