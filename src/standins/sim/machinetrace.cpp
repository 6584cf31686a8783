/*
 * Keeps a journal file open for the object's life and formats the pieces of its lines. Write
 * appends a finished line under a lock; the static helpers turn values into text and touch no
 * shared state.
 */
#include "standins/sim/machinetrace.h"

#include "common/foundation/writablefile.h"

MachineTrace::MachineTrace(const std::string& path) : file_(OpenStreamForWriting(path, true)) {}

MachineTrace::~MachineTrace()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

void MachineTrace::Write(const std::string& line)
{
    if (file_ == nullptr)
        return;
    // Held over all three calls, so lines from two threads cannot mix.
    std::lock_guard<std::mutex> guard(lock_);
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

std::string MachineTrace::Address(const PciAddress& at)
{
    // Bus 3, device 0x1f, function 2 in domain 0 gives "0000:03:1f.2", 12 characters and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%02x:%02x.%x", at.domain, at.bus, at.device, at.function);
    return text;
}

std::string MachineTrace::Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string MachineTrace::Bytes(const uint8_t* bytes, uint32_t length)
{
    // Long transfers (images, tables) would drown the journal; their length says enough.
    constexpr uint32_t kShown = 16;
    if (length > kShown)
        return "(" + std::to_string(length) + " bytes)";
    std::string text;
    // Room for a space, two digits and the terminator.
    char pair[4];
    for (uint32_t i = 0; i < length; ++i) {
        std::snprintf(pair, sizeof pair, i == 0 ? "%02x" : " %02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string MachineTrace::Outcome(uint32_t error, const uint8_t* bytes, uint32_t length)
{
    return error != 0 ? "error " + std::to_string(error) : "= " + Bytes(bytes, length);
}
