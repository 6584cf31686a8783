/*
 * Checks that a block from PmrAlloc is writable to its last byte and that PmrFree accepts null.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/foundation/allocator.h"

TEST(Allocator, BlocksAreUsableAndReleasable)
{
    auto* block = static_cast<char*>(PmrAlloc(64));
    ASSERT_NE(block, nullptr);
    std::memset(block, 'x', 64);
    EXPECT_EQ(block[63], 'x');
    PmrFree(block);
    PmrFree(nullptr);
}
