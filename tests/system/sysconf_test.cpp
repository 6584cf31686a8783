/*
 * Checks how system entries are looked up in a sysconf document and how switches, mezzanine
 * devices and apparatus text are read from them. Most tests parse the same sample text and pass
 * the entry found to the reader under test. The last one works with files in the current directory
 * instead, which it changes for its duration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "common/foundation/xmlobject.h"
#include "common/system/sysconf.h"

namespace fs = std::filesystem;

namespace {

// The gaps are deliberate: FRUPARSING has its switch under one key and lacks it under another,
// mezz1 has an empty device, and mezz2 has neither device nor config. The last name holds quotes
// and a bracket, to try the query building.
const char* kSysconf = R"(<sysconf>
  <SYSTEM key="0000"><APPARATUS name="FRUPARSING" enable="1"/></SYSTEM>
  <SYSTEM key="1a2b">
    <APPARATUS name="FRUPARSING"/>
    <APPARATUS name="LoadPreRequisite" enable="0"/>
    <APPARATUS name="UID" desc="UID light"/>
    <APPARATUS name="mezz1" type="MEZZ" slotNumber="1" bus="1F" device="" config="2"/>
    <APPARATUS name="mezz2" type="MEZZ" slotNumber="1" bus="20"/>
    <APPARATUS type="VLMR" enable="3"/>
  </SYSTEM>
  <SYSTEM key="Model X"><APPARATUS name="a'] | APPARATUS[@name='b" enable="1"/></SYSTEM>
</sysconf>)";

TEST(Sysconf, EntriesAreFoundByKeyIgnoringCase)
{
    const XmlObject sysconf(kSysconf);
    const XmlObject entry = SystemEntry(sysconf, "1A2B");
    EXPECT_EQ(entry.GetAttribute("key"), "1a2b");
    EXPECT_TRUE(SystemEntry(sysconf, "FFFF").IsEmpty());
    EXPECT_EQ(SystemEntry(sysconf, "Model X").GetAttribute("key"), "Model X");
}

TEST(Sysconf, SwitchesTakeTheirDefaults)
{
    const XmlObject entry = SystemEntry(XmlObject(kSysconf), "1A2B");
    EXPECT_EQ(ApparatusSwitchIn(entry, "FRUPARSING", 0), 0);        // no "enable"
    EXPECT_EQ(ApparatusSwitchIn(entry, "LoadPreRequisite", 1), 0);  // enable="0"
    EXPECT_EQ(ApparatusSwitchIn(XmlObject(), "LoadPreRequisite", 1), 1);
    EXPECT_EQ(ApparatusSwitchIn(SystemEntry(XmlObject(kSysconf), "0000"), "FRUPARSING", 0), 1);
    EXPECT_TRUE(UidDeviceIn(entry));
    EXPECT_FALSE(UidDeviceIn(XmlObject()));
    // This reader takes the whole document and a numeric id, so 0x1A2B has to match the key
    // "1a2b"; an id without an entry gives 0.
    EXPECT_EQ(VlmrEnabledIn(XmlObject(kSysconf), 0x1A2B), 3);
    EXPECT_EQ(VlmrEnabledIn(XmlObject(kSysconf), 0x1234), 0);
}

TEST(Sysconf, MezzanineDevicesReadHexAttributes)
{
    std::vector<MezzanineDevice> devices;
    const XmlObject entry = SystemEntry(XmlObject(kSysconf), "1A2B");
    ASSERT_TRUE(MezzanineDevicesIn(entry, 1, devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "mezz1");
    // Read as hex, "1F" is 31; a decimal reading would stop at the 1.
    EXPECT_EQ(devices[0].bus, 0x1F);
    EXPECT_EQ(devices[0].device, 0);
    EXPECT_EQ(devices[0].config, 2);
    EXPECT_EQ(devices[1].bus, 0x20);
    // A slot without devices answers false and leaves the list from the earlier call as it was.
    EXPECT_FALSE(MezzanineDevicesIn(entry, 2, devices));
    EXPECT_EQ(devices.size(), 2u);
}

TEST(Sysconf, ANameCannotChangeWhatTheQuerySelects)
{
    const XmlObject entry = SystemEntry(XmlObject(kSysconf), "1A2B");
    // Pasted between the quotes of a name test, this text would add a second condition and select
    // the UID apparatus.
    EXPECT_EQ(ApparatusXmlIn(entry, "FRUPARSING' or @name='UID"), "");
    // A name holding a bracket cannot be quoted: it finds nothing rather than escaping.
    EXPECT_EQ(ApparatusXmlIn(SystemEntry(XmlObject(kSysconf), "Model X"), "a'] | APPARATUS[@name='b"), "");
    // An ordinary name still finds its element, so the empty answers above are not due to a query
    // that never matches.
    EXPECT_NE(ApparatusXmlIn(entry, "LoadPreRequisite"), "");
}

TEST(Sysconf, PlainFileWinsOverTheScrambledOne)
{
    const fs::path dir = fs::temp_directory_path() / ("sysconf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    EXPECT_TRUE(GetSysconf().IsEmpty());
    ASSERT_TRUE(XmlObject("<s><SYSTEM key='dat'/></s>").Save("sysconf.dat", true));
    EXPECT_NE(GetSysconf().SelectFirst("SYSTEM[@key='dat']"), nullptr);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // next read. sysconf.dat is still there, which makes this a test of precedence.
    std::ofstream("sysconf.xml") << "<s><SYSTEM key='xml'/></s>";
    EXPECT_NE(GetSysconf().SelectFirst("SYSTEM[@key='xml']"), nullptr);
    // The working directory moves back before the directory it pointed to is removed.
    fs::current_path(previous);
    fs::remove_all(dir);
}

}  // namespace
