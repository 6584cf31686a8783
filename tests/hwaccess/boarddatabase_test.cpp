/*
 * Checks how a board's name, properties and error switches are found from its PCI ids in XML
 * databases. Most tests parse the XML from text and hand it straight to a lookup, so no file or
 * driver takes part. The first test writes files to see which path is chosen, and the last one
 * sets up two directories and runs the process-wide lookups over them. Lookups differ in what they
 * do to the output when nothing is found, so the tests fill it beforehand and look at it again
 * after a miss.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/pcinames/boarddatabase.h"
#include "foundation/scratchdir.h"
#include "recordedmachine.h"

namespace {

// Each entry serves a check below. The first two share vendor and device, but only the one without
// subsystem ids carries HardwareErrorsSupport. The value 300 does not fit in eight bits, and
// 10DF1AE6 lacks two of the three switches. The controller entries spell the same id, and only the
// last has both upper-case digits and a name.
const char* kAllBoards = R"(<NxBoardList>
  <PCI>
    <dev id="8086100E15D90001"><name>Quad port, by subsystem</name></dev>
    <dev id="8086100E"><name>Ethernet, by device</name><HardwareErrorsSupport>1</HardwareErrorsSupport></dev>
    <dev id="10DF1AE5"><HardwareErrorsSupport>3</HardwareErrorsSupport><FormatErrorsSupport>300</FormatErrorsSupport>
      <PredictiveFailureErrorsSupport>2</PredictiveFailureErrorsSupport></dev>
    <dev id="10DF1AE6"><HardwareErrorsSupport>1</HardwareErrorsSupport></dev>
  </PCI>
  <Controllers>
    <dev id="1234abcd"><name>lower-case id</name></dev>
    <dev id="1234ABCD"/>
    <dev id="1234ABCD"><name>Storage controller</name></dev>
  </Controllers>
</NxBoardList>)";

// This board is not in kAllBoards, so its name in an answer proves that pciboards.xml was read.
const char* kPciBoards =
    R"(<NxBoardList><PCI><dev id="14E41639"><name>from pciboards</name></dev></PCI></NxBoardList>)";

TEST(BoardDatabase, TheFirstPathWithABoardListRootIsLoaded)
{
    ScratchDir dir;
    dir.Write("system.xml", "<NxBoardList><PCI/><mark>system</mark></NxBoardList>");
    dir.Write("lower.xml", "<nxboardlist><mark>lower</mark></nxboardlist>");
    dir.Write("local.xml", "<NxBoardList><mark>local</mark></NxBoardList>");
    // The names come in by value because the loop turns each one into a full path in place. The
    // mark element then tells which file was loaded.
    const auto load = [&](std::vector<std::string> names) {
        for (std::string& name : names)
            name = dir.File(name);
        return LoadBoardDatabase(names).GetValue("mark");
    };
    EXPECT_EQ(load({"system.xml", "local.xml"}), "system");
    EXPECT_EQ(load({"lower.xml", "local.xml"}), "local");  // the root's case counts
    EXPECT_EQ(load({"missing.xml", "local.xml"}), "local");
    EXPECT_EQ(load({"local.xml", "lower.xml"}), "local");
    EXPECT_EQ(load({"missing.xml", "lower.xml"}), "lower");  // none qualifies: the last one's document
    // With no qualifying root the last path decides, even when it cannot be read: the result is
    // empty and the readable lower.xml before it is not used instead.
    EXPECT_TRUE(LoadBoardDatabase({dir.File("lower.xml"), dir.File("missing.xml")}).IsEmpty());
}

TEST(BoardDatabase, PropertiesAreFoundBySubsystemThenByDevice)
{
    const XmlObject db(kAllBoards);
    // One string serves all the cases, so each miss also shows that the old value is cleared: the
    // 0x100F case expects an empty text although the case before it left "1" there.
    std::string text = "stale";
    struct Case {
        BoardIds ids;
        std::string property;
        bool found;
        std::string text;
    };
    // The fallback works per property, not per board. Ids ending in 15D9 0001 match the
    // sixteen-digit entry for "name", but that entry has no HardwareErrorsSupport, so the "1"
    // comes from 8086100E. Subsystem 0002 has no entry of its own and gets the device's name.
    const Case cases[] = {
        {{0x8086, 0x100E, 0x15D9, 0x0001}, "name", true, "Quad port, by subsystem"},
        {{0x8086, 0x100E, 0x15D9, 0x0002}, "name", true, "Ethernet, by device"},
        {{0x8086, 0x100E, 0, 0}, "NAME", true, "Ethernet, by device"},  // element names ignore case
        {{0x8086, 0x100E, 0x15D9, 0x0001}, "HardwareErrorsSupport", true, "1"},
        {{0x8086, 0x100F, 0, 0}, "name", false, ""},
        // A property that is not a plain name cannot reach another board's data.
        {{0x8086, 0x100F, 0, 0}, "name | PCI/dev/name", false, ""},
        {{0x8086, 0x100F, 0, 0}, "../dev[@id='8086100E']/name", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(BoardPropertyIn(db, c.property, text, c.ids), c.found);
        EXPECT_EQ(text, c.text);
    }
}

TEST(BoardDatabase, ControllerNamesNeedTheExactIdAndANameChild)
{
    const XmlObject db(kAllBoards);
    std::string name = "unchanged";
    EXPECT_TRUE(ControllerNameIn(db, {0x1234, 0xABCD, 0, 0}, name));
    EXPECT_EQ(name, "Storage controller");  // not the lower-case id, not the dev without a name
    // With subsystem ids the key has sixteen digits, 8086100E15D90001, and is found although that
    // entry stands under PCI rather than Controllers.
    EXPECT_TRUE(ControllerNameIn(db, {0x8086, 0x100E, 0x15D9, 0x0001}, name));
    EXPECT_EQ(name, "Quad port, by subsystem");
    name = "unchanged";
    EXPECT_FALSE(ControllerNameIn(db, {0x8086, 0x100E, 0, 0}, name));  // eight digits look in Controllers only
    // The entry itself would match here; the lower-case root alone makes the lookup fail.
    EXPECT_FALSE(ControllerNameIn(XmlObject("<nxboardlist><Controllers><dev id='1234ABCD'><name>x</name></dev>"
                                            "</Controllers></nxboardlist>"),
                                  {0x1234, 0xABCD, 0, 0}, name));
    // A miss leaves the name alone, unlike BoardPropertyIn, which empties its text.
    EXPECT_EQ(name, "unchanged");
}

TEST(BoardDatabase, ErrorSupportReadsEachSwitchWithAtoiInEightBits)
{
    const XmlObject db(kAllBoards);
    // The nines differ from every value the database can give, so a field that was not written
    // would show.
    BoardErrorSupport support{9, 9, 9};
    EXPECT_TRUE(BoardErrorSupportIn(db, 0x10DF1AE5, support));
    EXPECT_EQ(support.hardware, 3);
    // Only the low eight bits are kept: 300 - 256 = 44.
    EXPECT_EQ(support.format, 300 % 256);
    EXPECT_EQ(support.predictiveFailure, 2);
    EXPECT_TRUE(BoardErrorSupportIn(db, 0x10DF1AE6, support));
    EXPECT_EQ(support.format, 0);  // missing child
    EXPECT_EQ(support.predictiveFailure, 0);
    // Set back to nines because the calls above wrote to it; the two misses that follow, an
    // unlisted board and a database without a PCI element, must leave it as it is.
    support = {9, 9, 9};
    EXPECT_FALSE(BoardErrorSupportIn(db, 0x10DF1AE7, support));
    EXPECT_FALSE(BoardErrorSupportIn(XmlObject("<NxBoardList/>"), 0x10DF1AE5, support));
    EXPECT_EQ(support.hardware, 9);
}

TEST(BoardDatabase, SummaryDescriptionsMatchHexadecimalIds)
{
    // The ids are spelled in both cases, "100e" and "100E", and the leading entry holds "zz",
    // which is not a number and must not stop the search. The last entry has ids but no
    // description.
    const XmlObject summary(R"(<PCISummary>
  <PCIStructure description="no ids"><property name="vendorID" value="zz"/></PCIStructure>
  <PCIStructure description="first">
    <property name="vendorID" value="8086"/><property name="deviceID" value="100e"/>
    <property name="subVendorID" value="15D9"/><property name="subsystemID" value="0002"/>
  </PCIStructure>
  <PCIStructure description="second">
    <property name="vendorID" value="8086"/><property name="deviceID" value="100E"/>
    <property name="subVendorID" value="15D9"/><property name="subsystemID" value="0001"/>
  </PCIStructure>
  <PCIStructure>
    <property name="vendorID" value="10DF"/><property name="deviceID" value="1AE5"/>
  </PCIStructure>
</PCISummary>)");
    std::string text;
    // Without the subsystem comparison both 8086/100E entries fit, and the earlier one in the
    // document wins.
    EXPECT_TRUE(SummaryDescriptionIn(summary, {0x8086, 0x100E, 0, 0}, false, text));
    EXPECT_EQ(text, "first");
    // With true the subsystem ids must match as well, which skips "first" (0002) and reaches
    // "second" (0001).
    EXPECT_TRUE(SummaryDescriptionIn(summary, {0x8086, 0x100E, 0x15D9, 0x0001}, true, text));
    EXPECT_EQ(text, "second");
    text = "kept";
    // The result tells whether an entry matched, not whether a text was written, so a caller can
    // get true and still hold its old text.
    EXPECT_TRUE(SummaryDescriptionIn(summary, {0x10DF, 0x1AE5, 0, 0}, false, text));
    EXPECT_EQ(text, "kept");  // no description attribute
    EXPECT_FALSE(SummaryDescriptionIn(summary, {0x8086, 0x100E, 0x15D9, 0x0003}, true, text));
}

// The process-wide lookups: allboards.xml before pciboards.xml, the system directory
// before the current one; with the kernel driver open the summary is never asked.
TEST(BoardDatabase, DescriptionsTryEachDatabaseInTurn)
{
    ScratchDir dir;
    std::filesystem::create_directory(dir.Path() / "system");
    std::filesystem::create_directory(dir.Path() / "cwd");
    dir.Write("system/allboards.xml", kAllBoards);
    // This copy names the same device differently, so the answer shows which directory was used.
    // It has no subsystem entry and no controllers.
    dir.Write("cwd/allboards.xml",
              "<NxBoardList><PCI><dev id='8086100E'><name>local copy</name></dev></PCI></NxBoardList>");
    dir.Write("cwd/pciboards.xml", kPciBoards);
    InFreshProcess([&] {
        const ScopedMachine machine(DescribedMachine("kernel-driver present\n"));
        // Set before the first lookup, so that the directory made for this test is the one
        // searched.
        SetBoardDatabaseSystemDirectory(dir.File("system"));
        InDirectory in(dir.Path() / "cwd");
        std::string text;
        EXPECT_TRUE(dvmGetBoardDescription(text, {0x8086, 0x100E, 0x15D9, 0x0001}));
        EXPECT_EQ(text, "Quad port, by subsystem");
        // This answer needs both fallbacks: allboards.xml does not list the board, and
        // pciboards.xml exists only in the current directory.
        EXPECT_TRUE(dvmGetBoardDescription(text, {0x14E4, 0x1639, 0x103C, 0x7055}));
        EXPECT_EQ(text, "from pciboards");
        EXPECT_TRUE(GetBoardPropertyAny("name", text, {0x14E4, 0x1639, 0, 0}));
        EXPECT_FALSE(dvmGetBoardDescription(text, {0x1000, 0x0001, 0, 0}));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(dvmGetPciDescription(0x8086, 0x100E, text));
        std::string name;
        EXPECT_TRUE(dvmGetControllerName({0x1234, 0xABCD, 0, 0}, name));
        BoardErrorSupport support;
        EXPECT_FALSE(dvmGetPciBoardErrorSupport(0x10DF1AE5, support));  // pciboards.xml lists no such board
        // From here on only the current directory has an allboards.xml. The next lookup must fail,
        // since a copy of the deleted file kept in memory would still answer "Quad port, by
        // subsystem".
        std::filesystem::remove(dir.File("system/allboards.xml"));
        EXPECT_TRUE(dvmGetControllerName({0x8086, 0x100E, 0x15D9, 0x0001}, name) == false);
        EXPECT_TRUE(dvmGetBoardNameById(0x8086, 0x100E, text, true));
        EXPECT_EQ(text, "local copy");
    });
}

}  // namespace
