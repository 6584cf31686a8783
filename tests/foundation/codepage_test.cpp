/*
 * Converts short texts between UTF-8, UTF-16, Shift-JIS and the ANSI code page and compares exact
 * bytes. Text that cannot be converted is expected to come back empty instead of raising an error.
 * The last test switches the translator's locale, which decides how locale text is decoded.
 */
#include "common/foundation/codepage.h"

#include <gtest/gtest.h>

#include "common/foundation/translator.h"

namespace {
const std::string kNihongoUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC";  // 日本
const std::string kNihongoSjis = "\x93\xFA\x96\x7B";
}  // namespace

TEST(CodePage, ShiftJisRoundTrip)
{
    EXPECT_EQ(Utf8ToShiftJis(kNihongoUtf8), kNihongoSjis);
    EXPECT_EQ(ShiftJisToUtf8(kNihongoSjis), kNihongoUtf8);
    EXPECT_EQ(Utf8ToShiftJis("plain"), "plain");
}

TEST(CodePage, WideForms)
{
    EXPECT_EQ(MultiByteToWide(kNihongoUtf8, kCodePageUtf8), u"\u65E5\u672C");
    EXPECT_EQ(WideToUtf8(u"\u00E9t\u00E9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(WideToMultiByte(u"\u00E9", kCodePageAnsi), "\xE9");
    EXPECT_EQ(MultiByteToWide("\xE9", kCodePageAnsi), u"\u00E9");
}

TEST(CodePage, ConversionsStopAtTheFirstZero)
{
    // The length 5 is given because the constructor without it would itself stop at the zero, and
    // the conversion would never see one.
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(MultiByteToWide(std::string("ab\0cd", 5), kCodePageUtf8), u"ab");
}

TEST(CodePage, RefusedConversionsGiveEmptyText)
{
    EXPECT_EQ(Utf8ToShiftJis("\xFF\xFE broken"), "");          // not UTF-8
    EXPECT_EQ(WideToMultiByte(u"\u65E5", kCodePageAnsi), "");  // no such character
    EXPECT_EQ(WideToMultiByte(u"x", 99999), "");               // no such code page
    EXPECT_EQ(WideToUtf8(u""), "");
}

TEST(CodePage, LocaleTextFollowsTheLocale)
{
    ASSERT_TRUE(InitTranslator("ja"));
    // The same function reads Shift-JIS under ja and single-byte text under en, so the locale must
    // be set first.
    EXPECT_EQ(LocaleTextToUtf8(kNihongoSjis), kNihongoUtf8);
    ASSERT_TRUE(InitTranslator("en"));
    EXPECT_EQ(LocaleTextToUtf8("caf\xE9"), "caf\xC3\xA9");
}
