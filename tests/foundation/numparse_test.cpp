/*
 * Feeds tables of texts to the number parsers and checks the value, the kind of exception and its
 * message. Classify turns a throw into an enum value, so that good and bad inputs can share one
 * table. The parsers differ in strictness: the integer ones refuse trailing characters, while
 * parsedouble takes what it can from the front.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "common/foundation/debuglog.h"
#include "common/foundation/numparse.h"

namespace {

enum class Error { None, Invalid, Overflow, Underflow };

// Runs parse and returns which standard error it threw, with its message.
Error Classify(const std::function<void()>& parse, std::string& message)
{
    // The three types do not derive from one another, so the order of the handlers is free. Any
    // other exception passes through and fails the test.
    try {
        parse();
        return Error::None;
    } catch (const std::invalid_argument& e) {
        // Copied, because the text belongs to the exception and is gone once the handler ends.
        message = e.what();
        return Error::Invalid;
    } catch (const std::overflow_error& e) {
        message = e.what();
        return Error::Overflow;
    } catch (const std::underflow_error& e) {
        message = e.what();
        return Error::Underflow;
    }
}

}  // namespace

TEST(NumberParsing, ParselongValuesAndErrorClasses)
{
    // The two ends of the 32-bit range count as errors themselves, so accepted values run from
    // -2147483647 to 2147483646. Blanks may lead but not trail. Base 0 takes the base from the
    // prefix: 017 is octal, 8 + 7 = 15.
    const struct {
        std::string text;
        int base;
        Error error;
        std::int32_t value;
        std::string message;
    } cases[] = {
        {"12", 10, Error::None, 12, ""},
        {" 12", 10, Error::None, 12, ""},
        {"-12", 10, Error::None, -12, ""},
        {"+7", 10, Error::None, 7, ""},
        {"0x1F", 16, Error::None, 31, ""},
        {"0x1F", 0, Error::None, 31, ""},
        {"017", 0, Error::None, 15, ""},
        {"2147483646", 10, Error::None, 2147483646, ""},
        {"-2147483647", 10, Error::None, -2147483647, ""},
        {"12 ", 10, Error::Invalid, 0, "parselong invalid argument 12 "},
        {"abc", 10, Error::Invalid, 0, "parselong invalid argument abc"},
        {" ", 10, Error::Invalid, 0, "parselong invalid argument  "},
        {"-", 10, Error::Invalid, 0, "parselong invalid argument -"},
        {"", 10, Error::Invalid, 0, "parselong string to parse has size 0"},
        {"2147483647", 10, Error::Overflow, 0, "parselong overflow argument 2147483647"},
        {"2147483648", 10, Error::Overflow, 0, "parselong overflow argument 2147483648"},
        {"99999999999999999999", 10, Error::Overflow, 0, "parselong overflow argument 99999999999999999999"},
        {"0x7fffffff", 16, Error::Overflow, 0, "parselong overflow argument 0x7fffffff"},
        {"-2147483648", 10, Error::Underflow, 0, "parselong underflow argument -2147483648"},
        {"-2147483649", 10, Error::Underflow, 0, "parselong underflow argument -2147483649"},
        {"-99999999999999999999", 10, Error::Underflow, 0, "parselong underflow argument -99999999999999999999"},
    };
    for (const auto& c : cases) {
        // A throw leaves this at 0, which is why the failing rows expect the value 0.
        std::int32_t value = 0;
        std::string message;
        EXPECT_EQ(Classify([&] { value = parselong(c.text, c.base); }, message), c.error) << '"' << c.text << '"';
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

TEST(NumberParsing, ParseulongKeepsThe32BitConversion)
{
    // A minus sign negates modulo 2^32: -1 becomes 4294967295 and -4294967295 becomes 1. A
    // magnitude over 4294967295 clamps to that maximum, with or without the sign, and no range
    // error is thrown.
    const struct {
        std::string text;
        int base;
        Error error;
        std::uint32_t value;
    } cases[] = {
        {"4294967295", 10, Error::None, 4294967295u},
        {"4294967296", 10, Error::None, 4294967295u},  // clamps as a 32-bit strtoul does
        {"99999999999999999999", 10, Error::None, 4294967295u},
        {"-1", 10, Error::None, 4294967295u},
        {"-4294967295", 10, Error::None, 1u},
        {"-4294967296", 10, Error::None, 4294967295u},
        {"ff", 16, Error::None, 255u},
        {"abc", 10, Error::Invalid, 0},
        {"1 ", 10, Error::Invalid, 0},
        {"", 10, Error::Invalid, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t value = 0;
        std::string message;
        EXPECT_EQ(Classify([&] { value = parseulong(c.text, c.base); }, message), c.error) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        if (c.error == Error::Invalid) {
            // Only a part of the message is compared: the offending text, or the fixed wording
            // when the text is empty.
            EXPECT_NE(message.find(c.text.empty() ? "parseulong string size 0" : c.text), std::string::npos);
        }
    }
}

TEST(NumberParsing, ParsedoubleTakesTheLongestPrefix)
{
    EXPECT_EQ(parsedouble("1.5x"), 1.5);
    EXPECT_EQ(parsedouble("-2e3"), -2000.0);
    // A text with no number at the front gives 0 without an error; only the empty text throws.
    EXPECT_EQ(parsedouble("x"), 0.0);
    std::string message;
    EXPECT_EQ(Classify([] { parsedouble(""); }, message), Error::Invalid);
    EXPECT_EQ(message, "parsedouble string size 0");
}

TEST(NumberParsing, FailuresAreLoggedWhileDebugging)
{
    // The switch is global, so its former state is kept and put back for the tests that follow.
    const bool was = ExchangeDebugEnabled(1);
    testing::internal::CaptureStderr();
    EXPECT_THROW(parselong("x1", 10), std::invalid_argument);
    const std::string log = testing::internal::GetCapturedStderr();
    SetDebugEnabled(was);
    // The log line is the message of the exception with a newline added.
    EXPECT_EQ(log, "parselong invalid argument x1\n");
}
