/*
 * Checks what is derived from SMBIOS records and from plain strings: machine id, product name,
 * ACPI support, server generation, kernel support and short numbers. The record tests build small
 * XML documents with a helper, while the others pass text directly. Both kinds cover malformed
 * input, which gives 0 or false in some cases and an exception in others.
 */
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include "common/foundation/xmlobject.h"
#include "common/system/systemidentity.h"

namespace {

// A document with the records identity reads; an empty value leaves the record out.
XmlObject Document(const std::string& serverId, const std::string& boardProduct, const std::string& productName = "",
                   const std::string& acpi = "")
{
    // Values are pasted in unescaped, so they must not hold quotes or markup characters.
    std::string text = "<structure>";
    if (!serverId.empty())
        text += "<structure type='195'><property name='ServerSystemID' value='" + serverId + "'/></structure>";
    if (!boardProduct.empty())
        text +=
            "<structure name='BOARDINFO' type='2'><property name='product' value='" + boardProduct + "'/></structure>";
    if (!productName.empty())
        text +=
            "<structure name='sysInfo' type='1'><property name='productName' value='" + productName + "'/></structure>";
    if (!acpi.empty())
        text += "<structure type='0'><structure name='bioscharacteristics'><property name='acpi_support' value='" +
                acpi + "'/></structure></structure>";
    return XmlObject(text + "</structure>");
}

TEST(SystemIdentity, MachineIdComesFromTheServerIdElseTheBoardProduct)
{
    struct Case {
        std::string serverId, boardProduct;
        std::uint16_t id;
    } cases[] = {
        {"ABCD1A2B", "", 0x1A2B},
        {"1a2b", "", 0x1A2B},
        {"ABCD0000", "1234h", 0x1234},  // a zero id falls back to the board
        {"", "1234h", 0x1234},
        {"", "1234", 0},
        {"", "12h4", 0},
        {"", "", 0},
        {"XYZW", "", 0},
    };
    // The id is the last four hex digits of the server id: "ABCD1A2B" gives 0x1A2B. A board
    // product counts only with its closing h, so "1234h" gives 0x1234 while "1234" and "12h4" give
    // 0.
    for (const Case& c : cases)
        EXPECT_EQ(MachineIdOf(Document(c.serverId, c.boardProduct)), c.id) << c.serverId << "/" << c.boardProduct;
    // Three characters are too few for a four-digit id, and this throws instead of falling back to
    // the board.
    EXPECT_THROW(MachineIdOf(Document("1A2", "")), std::out_of_range);
}

TEST(SystemIdentity, ProductNameGenerationAndAcpi)
{
    const XmlObject document = Document("", "", "Zephra Z380 Gen9", "Yes");
    EXPECT_EQ(ProductNameOf(document), "Zephra Z380 Gen9");
    EXPECT_TRUE(AcpiSupportedIn(document));
    EXPECT_FALSE(AcpiSupportedIn(Document("", "", "x", "No")));
    // Without the record the answer is the same as for "No".
    EXPECT_FALSE(AcpiSupportedIn(Document("", "", "x")));

    // The generation is the number right after a G or Gen, in either case; the 380 in the name
    // does not count.
    EXPECT_EQ(ServerGenerationOf("Zephra Z380 Gen9"), 9);
    EXPECT_EQ(ServerGenerationOf("Zephra Z360 G7"), 7);
    EXPECT_EQ(ServerGenerationOf("Z460b gen10"), 10);
    EXPECT_EQ(ServerGenerationOf("Zephra tower"), 0);
    EXPECT_EQ(ServerGenerationOf("Gx G 8"), 0);        // digits must follow at once
    EXPECT_EQ(ServerGenerationOf("ageing Geen5"), 5);  // the first match counts
    // The g of "gnome" has no digits after it and the 3 has no g before it, so the search goes on
    // to g12.
    EXPECT_EQ(ServerGenerationOf("gnome 3 g12"), 12);
    // Fourteen nines do not fit an int, and the failed conversion reaches the caller.
    EXPECT_THROW(ServerGenerationOf("G99999999999999"), boost::bad_lexical_cast);
}

TEST(SystemIdentity, KernelVersionSupportAndShortNumbers)
{
    EXPECT_FALSE(IsKernelVersionSupported(""));
    EXPECT_FALSE(IsKernelVersionSupported("3"));
    // The minor part is compared as a number: 10 passes where the 4 of "3.4" does not, though as
    // text "10" would sort first.
    EXPECT_TRUE(IsKernelVersionSupported("3.10"));
    EXPECT_TRUE(IsKernelVersionSupported("4..5"));
    EXPECT_TRUE(IsKernelVersionSupported("6.8."));
    EXPECT_FALSE(IsKernelVersionSupported("4.0"));
    EXPECT_FALSE(IsKernelVersionSupported("3.4"));
    EXPECT_FALSE(IsKernelVersionSupported("2.6"));
    // The minor part here is "1-rc1", which is not a number as a whole.
    EXPECT_THROW(IsKernelVersionSupported("6.1-rc1"), boost::bad_lexical_cast);
    // The value depends on the running system, so only its presence can be checked.
    EXPECT_FALSE(dvmGetKernelVersion().empty());

    // Leading blanks are skipped and reading stops at the x, the first character that is no hex
    // digit.
    EXPECT_EQ(ParseUShort("  1A2Bxyz", 16), 0x1A2B);
    // 0x12345 is 74565, above the 16-bit limit of 65535, and gives 0 rather than a cut-off 0x2345.
    EXPECT_EQ(ParseUShort("12345", 16), 0);  // does not fit
    EXPECT_EQ(ParseUShort("zz", 16), 0);
    EXPECT_EQ(ParseUShort("0X1f", 16), 0x1F);
    EXPECT_EQ(ParseUShort("65535", 10), 65535);
}

}  // namespace
