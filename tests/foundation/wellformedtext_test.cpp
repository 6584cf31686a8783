/*
 * Checks that arbitrary bytes become text an XML document can carry, first by a table of exact
 * results and then by handing the output to libxml2. Markup characters pass through unescaped, so
 * escaping stays with the caller.
 */
#include "common/foundation/wellformedtext.h"

#include <gtest/gtest.h>

#include <libxml/parser.h>

#include <string>

namespace {

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

TEST(WellFormedXmlText, ReplacesWhatXmlCannotCarryAndKeepsTheRest)
{
    // Replacement goes byte by byte, not per sequence: the three bytes of a surrogate give three
    // kR. F4 8F BF BD is U+10FFFD and stays, while F4 90 80 80 would be U+110000 and gives four.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"plain <a> & \"b\"", "plain <a> & \"b\""},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {"\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBD",
         "\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBD"},
        {"x\xED\xA0\x80y", "x" + kR + kR + kR + "y"},  // a UTF-16 surrogate
        {"\xC0\xAF", kR + kR},                         // an overlong form
        {"\xE0\x80\xAF", kR + kR + kR},                // another
        {"cut \xE6\x97", "cut " + kR + kR},            // a sequence cut short
        {"\xE6\x97"
         "a",
         kR + kR + "a"},                                                   // a lead without its tail
        {"\x01 \x1F \x7F", kR + " " + kR + " \x7F"},                       // control characters
        {"\xEF\xBF\xBE \xEF\xBF\xBF", kR + kR + kR + " " + kR + kR + kR},  // U+FFFE, U+FFFF
        {"\xF4\x90\x80\x80", kR + kR + kR + kR},                           // beyond U+10FFFF
        {"\xFF\xFE\x80", kR + kR + kR},
        {std::string("a\0b", 3), "a" + kR + "b"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WellFormedXmlText(c.text), c.expected) << c.text;
    }
}

TEST(WellFormedXmlText, ItsOutputParsesAsXml)
{
    std::string bytes;
    for (int b = 1; b < 256; ++b) {
        // These two would be read as markup, since the function leaves them as they are.
        if (b != '<' && b != '&')
            bytes += static_cast<char>(b);
    }
    const std::string document = "<a>" + WellFormedXmlText(bytes + "\xED\xA0\x80\xC3") + "</a>";
    xmlDocPtr parsed = xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(parsed, nullptr);
    // xmlFreeDoc ignores null, so a failed parse can fall through to it.
    xmlFreeDoc(parsed);
}

}  // namespace
