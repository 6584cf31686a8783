/*
 * Checks a stack of reply texts: Push copies a string into a block whose pointer stays valid until
 * that block is released, newest first.
 */
#include "common/testframework/replylist.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(ReplyList, ReleasesNewestFirstAndIgnoresExtraReleases)
{
    ReplyList replies;
    const char* first = replies.Push("<a/>");
    const char* second = replies.Push("");
    const char* third = replies.Push("<c/>");
    EXPECT_STREQ(first, "<a/>");
    EXPECT_STREQ(second, "") << "an empty answer is still a block of one byte";
    ASSERT_EQ(replies.Size(), 3U);
    replies.ReleaseLast();
    EXPECT_STREQ(first, "<a/>");
    EXPECT_STREQ(second, "");
    replies.ReleaseLast();
    EXPECT_STREQ(first, "<a/>") << "the oldest is released last";
    replies.ReleaseLast();
    // Three releases have emptied the list, so this fourth one must do nothing.
    replies.ReleaseLast();
    EXPECT_EQ(replies.Size(), 0U);
    (void)third;
}

TEST(ReplyList, EachBlockIsAnIndependentCopy)
{
    ReplyList replies;
    std::string answer = "<diagVersion>1</diagVersion>";
    const char* block = replies.Push(answer);
    // Changing the source string must not reach the block.
    answer.assign("changed");
    EXPECT_STREQ(block, "<diagVersion>1</diagVersion>");
    replies.ReleaseLast();
}

}  // namespace
