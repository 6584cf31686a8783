#include "common/foundation/translator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/foundation/codepage.h"
#include "scratchdir.h"

namespace {

// Runs a test in the catalog fixture directory (catalogs are read from the current one).
class Translation : public ::testing::Test {
private:
    InDirectory catalogs_{FoundationFixture("translation")};
};

}  // namespace

// The translator never returns to its first state, so this only runs in a fresh
// process (as ctest runs every case).
TEST_F(Translation, BeforeALocaleIsChosenNothingTranslates) {
    if (IsTranslatorInitialized()) GTEST_SKIP() << "needs a process of its own";
    LoadMessageDomain("qrn");
    EXPECT_EQ(Translate("Don't touch"), "Don't touch");
    EXPECT_EQ(Translate("Device not found"), "Device not found");
    EXPECT_EQ(FindTranslation("Device not found"), nullptr);
    EXPECT_EQ(FindOrAddPending("x"), nullptr);
    EXPECT_EQ(GetLocale(), "");
    // A domain loaded before the locale is not remembered.
    ASSERT_TRUE(InitTranslator("de"));
    EXPECT_EQ(Translate("Device not found"), "Device not found");
}

TEST_F(Translation, CatalogsByLocaleAndDomain) {
    ASSERT_TRUE(InitTranslator("de"));
    EXPECT_EQ(Translate("Don't touch"), "Don`t touch");  // apostrophes go once a locale is set
    LoadMessageDomain("qrn");
    struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Device not found", "Ger\xC3\xA4t nicht gefunden"},
        {"Tuesday", "Dienstag"},  // element names ignore case
        {"Don't touch", "Nicht ber\xC3\xBChren, it`s hot"},
        {"Empty value", "Empty value"},
        {"No value", "No value"},
        {"Escaped <key>", "a & b"},
        {"Shared key", "from qrn"},
        {"device not found", "device not found"},  // keys are case-sensitive
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Translate(c.key), c.expected) << c.key;

    LoadMessageDomain("kestu");
    EXPECT_EQ(Translate("Shared key"), "from qrn");  // the domain loaded first wins
    EXPECT_EQ(Translate("Bus error detected"), "Busfehler erkannt");
    LoadMessageDomain("qrn");  // again: nothing changes
    EXPECT_EQ(Translate("Shared key"), "from qrn");
    LoadMessageDomain("nosuch");
    EXPECT_EQ(GetLocale(), "de");
}

TEST_F(Translation, NewLocaleDiscardsEverything) {
    ASSERT_TRUE(InitTranslator("de"));
    LoadMessageDomain("qrn");
    ASSERT_NE(FindTranslation("Tuesday"), nullptr);
    ASSERT_TRUE(InitTranslator("fr-FR"));
    EXPECT_EQ(FindTranslation("Tuesday"), nullptr);
    EXPECT_EQ(Translate("Tuesday"), "Tuesday");
    LoadMessageDomain("qrn");  // there is no qrn.fr-FR.xml
    EXPECT_EQ(Translate("Tuesday"), "Tuesday");
}

// The locale becomes part of a file name: nothing else than a plain name is accepted.
TEST_F(Translation, LocalesThatAreNoPlainNameAreRefused) {
    ASSERT_TRUE(InitTranslator("de"));
    LoadMessageDomain("qrn");
    for (const char* bad : {"../de", "de/x", "de.x", "de x", "de\n", "*"}) {
        EXPECT_FALSE(InitTranslator(bad)) << bad;
        EXPECT_EQ(GetLocale(), "de");
    }
    EXPECT_EQ(Translate("Tuesday"), "Dienstag");  // refused: nothing was discarded
    EXPECT_TRUE(InitTranslator("zh_TW-x1"));
    EXPECT_TRUE(InitTranslator(""));
}

TEST_F(Translation, PendingEntriesAreStableUntilTranslated) {
    ASSERT_TRUE(InitTranslator("de"));
    const TranslationEntry* pending = FindOrAddPending("Later");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->key, "Later");
    EXPECT_EQ(pending->value, "");
    EXPECT_EQ(FindOrAddPending("Later"), pending);
}

TEST_F(Translation, ConvertedCatalogsHoldShiftJis) {
    ASSERT_TRUE(InitTranslator("ja", true));
    LoadMessageDomain("qrn");
    EXPECT_EQ(Translate("Japan"), "\x93\xFA\x96\x7B");
    ASSERT_TRUE(InitTranslator("ja", false));  // conversion, once on, stays on
    LoadMessageDomain("qrn");
    EXPECT_EQ(ShiftJisToUtf8(Translate("Japan")), "\xE6\x97\xA5\xE6\x9C\xAC");
}
