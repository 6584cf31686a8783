#include "common/foundation/translator.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/foundation/codepage.h"
#include "common/foundation/debuglog.h"
#include "common/foundation/errorcatalog.h"
#include "scratchdir.h"
#include "support/freshprocess.h"

namespace {

// Runs a test in the catalog fixture directory (catalogs are read from the current one).
class Translation : public ::testing::Test {
private:
    InDirectory catalogs_{FoundationFixture("translation")};
};

}  // namespace

// The translator never returns to its first state, so this runs in a process of its own.
TEST_F(Translation, BeforeALocaleIsChosenNothingTranslates)
{
    InFreshProcess([] {
        ASSERT_FALSE(IsTranslatorInitialized());
        LoadMessageDomain("qrn");
        EXPECT_EQ(Translate("Don't touch"), "Don't touch");
        EXPECT_EQ(Translate("Device not found"), "Device not found");
        EXPECT_EQ(FindTranslation("Device not found"), nullptr);
        EXPECT_EQ(FindOrAddPending("x"), nullptr);
        EXPECT_EQ(GetLocale(), "");
        // A domain loaded before the locale is not remembered.
        ASSERT_TRUE(InitTranslator("de"));
        EXPECT_EQ(Translate("Device not found"), "Device not found");
    });
}

TEST_F(Translation, CatalogsByLocaleAndDomain)
{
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
    for (const auto& c : cases)
        EXPECT_EQ(Translate(c.key), c.expected) << c.key;

    LoadMessageDomain("kestu");
    EXPECT_EQ(Translate("Shared key"), "from qrn");  // the domain loaded first wins
    EXPECT_EQ(Translate("Bus error detected"), "Busfehler erkannt");
    LoadMessageDomain("qrn");  // again: nothing changes
    EXPECT_EQ(Translate("Shared key"), "from qrn");
    LoadMessageDomain("nosuch");
    EXPECT_EQ(GetLocale(), "de");
}

TEST_F(Translation, NewLocaleDiscardsEverything)
{
    ASSERT_TRUE(InitTranslator("de"));
    LoadMessageDomain("qrn");
    ASSERT_NE(FindTranslation("Tuesday"), nullptr);
    ASSERT_TRUE(InitTranslator("fr-FR"));
    EXPECT_EQ(FindTranslation("Tuesday"), nullptr);
    EXPECT_EQ(Translate("Tuesday"), "Tuesday");
    LoadMessageDomain("qrn");  // there is no qrn.fr-FR.xml
    EXPECT_EQ(Translate("Tuesday"), "Tuesday");
}

std::string Catalog(const std::string& key, const std::string& value)
{
    return "<catalog><entry><key>" + key + "</key><value>" + value + "</value></entry></catalog>\n";
}

// Linux hands programs locales like en_US.UTF-8 and de_DE@euro; the locale becomes part
// of a file name, so only one that could lead out of the directory names no catalog.
TEST_F(Translation, EveryLocaleSelectsButOnlyPlainFileNamesAreRead)
{
    ScratchDir dir;
    dir.Write("qrn.de_DE.UTF-8.xml", Catalog("Tuesday", "Dienstag (UTF-8)"));
    dir.Write("qrn.de_DE@euro.xml", Catalog("Tuesday", "Dienstag (euro)"));
    dir.Write("qrn.err.xml", "<errors><device class='X'><test name='T'/></device></errors>");
    std::filesystem::create_directories(dir.Path() / "qrn.de");
    std::filesystem::create_directories(dir.Path() / "qrn..");
    dir.Write("qrn.de/x.xml", Catalog("Tuesday", "outside"));
    dir.Write("qrn../de.xml", Catalog("Tuesday", "outside"));
    struct {
        std::string locale;
        bool namesCatalog;
        const char* tuesday;
    } cases[] = {
        {"de_DE.UTF-8", true, "Dienstag (UTF-8)"},
        {"de_DE@euro", true, "Dienstag (euro)"},
        {"de/x", false, "Tuesday"},
        {"../de", false, "Tuesday"},
        {"..", false, "Tuesday"},
        {std::string("de\0x", 4), false, "Tuesday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        {
            const InDirectory fixtures(FoundationFixture("translation"));
            ASSERT_TRUE(InitTranslator("de"));
            LoadMessageDomain("qrn");
            ASSERT_EQ(Translate("Tuesday"), "Dienstag");
        }
        const InDirectory inside(dir.Path());
        EXPECT_EQ(InitTranslator(c.locale), c.namesCatalog);
        EXPECT_EQ(GetLocale(), c.locale);
        EXPECT_EQ(Translate("Tuesday"), "Tuesday") << "the earlier locale's texts are gone";
        LoadMessageDomain("qrn");
        EXPECT_EQ(Translate("Tuesday"), c.tuesday);
        EXPECT_NE(FindCatalogDevice("X"), nullptr) << "error catalogs load for every locale";
    }
    EXPECT_TRUE(InitTranslator("zh_TW-x1"));
    EXPECT_TRUE(InitTranslator(""));
}

// A damaged catalog is passed over with its name and the parser's reason in the log;
// the domains around it, and its own error catalog, still load.
TEST_F(Translation, ADamagedCatalogIsLoggedAndPassedOver)
{
    ScratchDir dir;
    const std::string whole = Catalog("Tuesday", "mardi");
    dir.Write("qrn.fr.xml", whole.substr(0, whole.size() / 2));
    dir.Write("kestu.fr.xml", Catalog("Monday", "lundi"));
    dir.Write("qrn.err.xml", "<errors><device class='X'><test name='T'/></device></errors>");
    dir.Write("kestu.err.xml", "<errors><device class='Y'>");
    const InDirectory inside(dir.Path());
    static std::string logged;
    logged.clear();
    SetDebuggerOutput([](const char* text) { logged += text; });
    const bool wasOn = ExchangeDebugEnabled(1);
    ASSERT_TRUE(InitTranslator("fr"));
    EXPECT_NO_THROW(LoadMessageDomain("qrn"));
    EXPECT_NO_THROW(LoadMessageDomain("kestu"));
    ExchangeDebugEnabled(wasOn);
    SetDebuggerOutput(nullptr);
    EXPECT_EQ(Translate("Tuesday"), "Tuesday");
    EXPECT_EQ(Translate("Monday"), "lundi");
    EXPECT_NE(FindCatalogDevice("X"), nullptr);
    EXPECT_EQ(FindCatalogDevice("Y"), nullptr);
    for (const char* file : {"qrn.fr.xml", "kestu.err.xml"}) {
        const std::size_t line = logged.find(std::string("The catalog ") + file + " was not loaded: ");
        ASSERT_NE(line, std::string::npos) << logged;
        EXPECT_GT(logged.find('\n', line), logged.find(": ", line) + 2) << "a reason follows: " << logged;
    }
}

TEST_F(Translation, PendingEntriesAreStableUntilTranslated)
{
    ASSERT_TRUE(InitTranslator("de"));
    const TranslationEntry* pending = FindOrAddPending("Later");
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->key, "Later");
    EXPECT_EQ(pending->value, "");
    EXPECT_EQ(FindOrAddPending("Later"), pending);
}

// Conversion, once on, stays on for the process: so in a process of its own.
TEST_F(Translation, ConvertedCatalogsHoldShiftJis)
{
    InFreshProcess([] {
        ASSERT_TRUE(InitTranslator("ja", true));
        LoadMessageDomain("qrn");
        EXPECT_EQ(Translate("Japan"), "\x93\xFA\x96\x7B");
        ASSERT_TRUE(InitTranslator("ja", false));
        LoadMessageDomain("qrn");
        EXPECT_EQ(ShiftJisToUtf8(Translate("Japan")), "\xE6\x97\xA5\xE6\x9C\xAC");
    });
}
