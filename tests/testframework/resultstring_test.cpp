/*
 * Checks that a result string is copied into a block released with PmrFree, and that null gives
 * null.
 */
#include "common/testframework/resultstring.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/foundation/allocator.h"

namespace {

TEST(DuplicateResultString, CopiesWithTerminatorIntoAFrameworkBlock)
{
    const char text[] = "<idResult/>";
    char* copy = DuplicateResultString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    // sizeof includes the terminator, so the comparison covers it too.
    EXPECT_EQ(std::memcmp(copy, text, sizeof text), 0);
    PmrFree(copy);

    char* empty = DuplicateResultString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    PmrFree(empty);
    EXPECT_EQ(DuplicateResultString(nullptr), nullptr);
}

}  // namespace
