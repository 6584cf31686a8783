#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "interfaces/healthrequest.h"

// The block of one ROM environment-variable request (kind 2): the fixed part, the value
// area of the caller's length and 35 zero bytes past it.
class RomEvRequest {
public:
    static constexpr std::uint32_t kRead = 1, kWrite = 2;
    static constexpr std::size_t kOverhead = 75;

    // `length` is the caller's, in and out: the device reads and sets it through the block.
    RomEvRequest(std::uint32_t operation, const char* name, std::uint32_t* length);

    std::uint8_t* value() { return bytes_.data() + EnvRequestHeader::kDataOffset; }
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};
