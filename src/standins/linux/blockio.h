#pragma once
#include <cerrno>
#include <cstdint>
#include <cstring>

// Moving a request's fixed block in and out of the caller's buffers, for the stand-in
// drivers. A buffer too small for the block is refused.
template <typename Block>
bool TakeBlock(const void* input, uint32_t inputSize, Block& block)
{
    if (input == nullptr || inputSize < Block::size())
        return false;
    std::memcpy(block.data(), input, Block::size());
    return true;
}

template <typename Block>
uint32_t GiveBlock(const Block& block, void* output, uint32_t outputSize, uint32_t& returned)
{
    if (output == nullptr || outputSize < Block::size())
        return EINVAL;
    std::memcpy(output, block.data(), Block::size());
    returned = Block::size();
    return 0;
}
