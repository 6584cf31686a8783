/*
 * Loads message domains from fixture directories and checks how a PmrError gains its code,
 * translated caption and repair text from the error catalog. Locale and catalog are shared global
 * state, so the order matters: the locale is chosen first, then domains are loaded, then errors
 * are enriched. Choosing a locale again discards the catalog, which one test relies on.
 */
#include "common/foundation/errorcatalog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/foundation/pmrerror.h"
#include "common/foundation/translator.h"
#include "common/foundation/xmlobject.h"
#include "scratchdir.h"

namespace {

class ErrorCatalogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(InitTranslator("de")); }

    // The error after the catalog was applied for class and test.
    static PmrError Applied(const std::string& caption, const std::string& deviceClass, const std::string& test)
    {
        PmrError e(caption);
        e.ApplyErrorCatalog(deviceClass, test);
        return e;
    }

private:
    // A member, so the fixture directory stays in effect for the whole test, including domains
    // loaded halfway through.
    InDirectory catalogs_{FoundationFixture("translation")};
};

// One lookup and its result. The code 000000 stands for an error to which no catalog entry was
// applied.
struct EnrichCase {
    const char* caption;
    const char* deviceClass;
    const char* test;
    const char* code;
    const char* expectedCaption;
    const char* repair;
};

}  // namespace

// A class missing from the catalog is looked up under the class frontEnd, giving 100002 for
// NoSuchClass. A known class with an unknown test tries only its own frontEnd test, giving 220001
// in OnlyFrontEnd. If that fails too, the error keeps its caption and the code 000000.
TEST_F(ErrorCatalogTest, LookupsAndFallbacks)
{
    LoadMessageDomain("qrn");
    // Both domains are needed: the German for "Bus error detected" arrives only with this one.
    LoadMessageDomain("kestu");
    // Held in a variable of the test so that the c_str() pointers in the table stay valid while
    // the cases run.
    const std::string found = "Ger\xC3\xA4t nicht gefunden";
    const EnrichCase cases[] = {
        {"Bus error detected", "PCIBus", "ReadTest", "210001", "Busfehler erkannt",
         "Riser pr\xC3\xBC"
         "fen"},
        {"Device not found", "PCIBus", "ReadTest", "210002", found.c_str(), "Karte neu einsetzen"},
        {"Something odd", "PCIBus", "ReadTest", "000000", "Something odd", ""},  // empty code keeps
        {"Unlisted", "PCIBus", "ReadTest", "000000", "Unlisted", ""},
        {"Device not found", "PCIBus", "NoSuchTest", "000000", "Device not found", ""},  // no frontEnd test in PCIBus
        {"Device not found", "OnlyFrontEnd", "AnyTest", "220001", found.c_str(), ""},
        {"Parameter outside acceptable range", "OnlyFrontEnd", "AnyTest", "000000",
         "Parameter outside acceptable range", ""},  // never falls through to device frontEnd
        {"Device not found", "NoSuchClass", "AnyTest", "100002", found.c_str(), ""},
        {"Parameter outside acceptable range", "frontEnd", "frontEnd", "100001", "Parameter outside acceptable range",
         "Karte neu einsetzen"},
        {"Device not found", "NoSuchClass", "Other", "100002", found.c_str(), ""},  // the later frontEnd was discarded
        {"Bus error detected", "Riser", "LinkTest", "330001", "Busfehler erkannt", ""},
        {"Bus error detected", "pcibus", "readtest", "000000", "Bus error detected", ""},  // exact names
    };
    for (const EnrichCase& c : cases) {
        const PmrError e = Applied(c.caption, c.deviceClass, c.test);
        SCOPED_TRACE(std::string(c.caption) + " / " + c.deviceClass + " / " + c.test);
        // Code, caption and repair text are checked separately because they vary separately:
        // 100001 comes with a German repair text but an English caption.
        EXPECT_EQ(e.errorCode, c.code);
        EXPECT_EQ(e.caption, c.expectedCaption);
        EXPECT_EQ(e.repairAction, c.repair);
    }
}

TEST_F(ErrorCatalogTest, FirstDefinitionsWin)
{
    LoadMessageDomain("qrn");
    LoadMessageDomain("kestu");
    // Messages are found by their identifier, and key is the English text.
    EXPECT_EQ(FindCatalogMessage("notFound")->key, "Device not found");  // not "Redefined text"
    const CatalogDeviceRecord* frontEnd = FindCatalogDevice("frontEnd");
    ASSERT_NE(frontEnd, nullptr);
    // Null because a later frontEnd device is dropped whole, not merged into the first, so its
    // test Other is never reachable.
    EXPECT_EQ(FindCatalogTest(*frontEnd, "Other"), nullptr);
    const CatalogDeviceRecord* bus = FindCatalogDevice("PCIBus");
    const CatalogTestRecord* read = FindCatalogTest(*bus, "ReadTest");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FindCatalogError(*read, "Bus error detected")->code, "210001");
    EXPECT_EQ(FindCatalogError(*read, "Device not found")->code, "210002");  // the second ReadTest was dropped
    EXPECT_EQ(FindRepair("empty"), nullptr);                                 // a repair without text is not taken
}

// An entry whose texts a later domain translates yields English until then.
TEST_F(ErrorCatalogTest, PendingEntriesFollowLaterTranslations)
{
    LoadMessageDomain("qrn");
    // With only qrn loaded the entry is found, but its caption and repair text are still English.
    PmrError before = Applied("Bus error detected", "PCIBus", "ReadTest");
    EXPECT_EQ(before.caption, "Bus error detected");
    EXPECT_EQ(before.repairAction, "Check the riser");
    EXPECT_EQ(CatalogEntryText(FindCatalogMessage("busError")), "Bus error detected");
    LoadMessageDomain("kestu");
    EXPECT_EQ(CatalogEntryText(FindCatalogMessage("busError")), "Busfehler erkannt");
    // Compares addresses: the catalog message and the translation are one record, which is why a
    // domain loaded later shows through entries that already exist.
    EXPECT_EQ(FindCatalogMessage("busError"), FindTranslation("Bus error detected"));
    PmrError after = Applied("Bus error detected", "PCIBus", "ReadTest");
    EXPECT_EQ(after.caption, "Busfehler erkannt");
    EXPECT_EQ(after.repairAction,
              "Riser pr\xC3\xBC"
              "fen");
}

TEST_F(ErrorCatalogTest, EnrichedErrorRendersTranslated)
{
    LoadMessageDomain("qrn");
    PmrError e = Applied("Device not found", "PCIBus", "ReadTest");
    const XmlObject x = e.ToXml();
    EXPECT_EQ(x.GetAttribute("caption"), "Ger\xC3\xA4t nicht gefunden");
    EXPECT_EQ(x.GetAttribute("errorCode"), "210002");
    // The repair text is read as the value of a child element, whereas caption and code are
    // attributes.
    EXPECT_EQ(x.GetValue("repairAction"), "Karte neu einsetzen");
}

TEST_F(ErrorCatalogTest, ResetByANewLocale)
{
    LoadMessageDomain("qrn");
    ASSERT_NE(FindCatalogDevice("PCIBus"), nullptr);
    // A new locale empties the catalog, so the same lookup then gives 000000 until qrn is loaded
    // again.
    ASSERT_TRUE(InitTranslator("fr"));
    EXPECT_EQ(FindCatalogDevice("PCIBus"), nullptr);
    EXPECT_EQ(Applied("Device not found", "PCIBus", "ReadTest").errorCode, "000000");
    LoadMessageDomain("qrn");  // the error catalog has no locale in its name
    EXPECT_EQ(Applied("Device not found", "PCIBus", "ReadTest").errorCode, "210002");
    // The code is back, but the caption stays English, since the German text went with the old
    // locale and none was found for fr.
    EXPECT_EQ(Applied("Device not found", "PCIBus", "ReadTest").caption, "Device not found");
}

TEST_F(ErrorCatalogTest, UnreadableCatalogAddsNothing)
{
    ScratchDir dir;
    // The markup breaks off after a complete device tag, so X would turn up if entries were taken
    // before the whole text had parsed.
    dir.Write("broken.err.xml", "<errors><device class='X'>");
    // Declared after dir and thus destroyed before it, so the directory is left before its owner
    // goes.
    const InDirectory inside(dir.Path());
    LoadMessageDomain("broken");
    EXPECT_EQ(FindCatalogDevice("X"), nullptr);
}
