/*
 * Checks that the tokenizer splits text at any character of a delimiter set, treats a run of them
 * as one gap and remembers the last one it passed.
 */
#include "common/testframework/tokenizer.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTokenizer, SkipsLeadingDelimitersAndRecordsTheLastPassed)
{
    StringTokenizer t("+5*/3", "+-*/");
    EXPECT_EQ(t.lastDelimiter(), '+');
    ASSERT_TRUE(t.hasMoreTokens());
    EXPECT_EQ(t.nextToken(), "5");
    // Reading "5" also passes both characters after it, so the later one is reported.
    EXPECT_EQ(t.lastDelimiter(), '/');
    EXPECT_EQ(t.remainder(), "3");
    EXPECT_EQ(t.remainder(), "3");  // does not move
    EXPECT_EQ(t.nextToken(), "3");
    EXPECT_EQ(t.lastDelimiter(), '\0');
    EXPECT_FALSE(t.hasMoreTokens());
    EXPECT_EQ(t.remainder(), "");
}

TEST(StringTokenizer, EmptyAndDelimiterOnlyTextsHaveNoTokens)
{
    StringTokenizer empty("", "+-");
    EXPECT_FALSE(empty.hasMoreTokens());
    EXPECT_EQ(empty.lastDelimiter(), '\0');

    // The constructor already skips the whole text, before any token is asked for.
    StringTokenizer ops("+-+", "+-");
    EXPECT_FALSE(ops.hasMoreTokens());
    EXPECT_EQ(ops.lastDelimiter(), '+');
}

TEST(StringTokenizer, TrailingDelimitersAreSkippedAfterTheLastToken)
{
    StringTokenizer t("(2+3)*", "+-*/");
    EXPECT_EQ(t.lastDelimiter(), '\0');
    // Brackets are not in the delimiter set, so they stay in the tokens.
    EXPECT_EQ(t.nextToken(), "(2");
    EXPECT_EQ(t.lastDelimiter(), '+');
    EXPECT_EQ(t.nextToken(), "3)");
    EXPECT_EQ(t.lastDelimiter(), '*');
    EXPECT_FALSE(t.hasMoreTokens());
}

}  // namespace
