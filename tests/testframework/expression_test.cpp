/*
 * Checks the small integer language that numeric parameters accept, first through
 * IntegerExpression alone and then through NumericParameter. The expression turns text into a
 * 32-bit value, with MIN and MAX standing for the bounds it was built with; the parameter
 * evaluates its text the same way and then applies its range.
 */
#include "common/testframework/expression.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/foundation/pmrerror.h"
#include "common/testframework/numericparameter.h"

namespace {

// Evaluation errors and range errors share this caption, so only the text tells them apart.
const char* const kRangeCaption = "Parameter outside acceptable range";

struct Evaluation {
    const char* text;
    std::int32_t value;
};

TEST(IntegerExpression, EvaluatesTheOperatorLanguage)
{
    // Several results differ from C++. A minus applies to the whole rest of a sum: 8-2+1 is
    // 8-(2+1), or 5. A leading minus is dropped, so -7/2 gives 3, while 0-7/2 gives -3. Keywords,
    // suffixes and the hex prefix depend on case. A literal above INT_MAX becomes 0, but
    // arithmetic wraps: 2147483647*2 is -2, and 1-(-2) gives 3.
    const Evaluation cases[] = {
        {"30", 30},
        {"0", 0},
        {"00", 0},
        {"0x0", 0},
        {"0*5", 0},
        {"MIN", 0},
        {"MAX", 60},
        {"max", 0},
        {"2*3+4", 10},
        {"4+2*3", 10},
        {"(2+3)*4", 20},
        {"((1+2)*(3+1))", 12},
        {"10/3", 3},
        {"20/3*3", 18},
        {"8-2+1", 5},
        {"8-2-1", 7},
        {"-5", 5},
        {"5*-3", 2},
        {"1 2", 12},
        {" 4 * 5 ", 20},
        {"0x3C", 60},
        {"0X1F", 0},
        {"1K", 1024},
        {"2M", 2 << 20},
        {"1G", 1 << 30},
        {"2G", INT_MIN},
        {"4G", 0},
        {"1k", 1},
        {"12abc", 12},
        {"", 0},
        {"+-*/", 0},
        {"5+", 5},
        {"()", 0},
        {"(7)", 7},
        {"-(2)*3", 6},
        {"2147483647", INT_MAX},
        {"2147483648", 0},
        {"0xFFFFFFFF", 0},
        {"0x7FFFFFFF", INT_MAX},
        {"2147483647+1", INT_MIN},
        {"65536*65536", 0},
        {"1-2147483647*2", 3},
        {"0-7/2", -3},
        {"-7/2", 3},
    };
    const IntegerExpression expression(0, 60);
    for (const Evaluation& c : cases) {
        EXPECT_EQ(expression.Evaluate(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(IntegerExpression, LowestValueDividedByMinusOneWraps)
{
    // The lowest int divided by -1 does not fit an int and is undefined in C++, so the evaluator
    // needs its own handling. The operands come in as bounds, because a typed -1 would read as 1.
    const IntegerExpression expression(INT_MIN, -1);
    EXPECT_EQ(expression.Evaluate("MIN/MAX"), INT_MIN);
    EXPECT_EQ(expression.Evaluate("(MIN/MAX)/MAX"), INT_MIN);
}

TEST(IntegerExpression, RefusesDivisionByZeroAndOpenGroups)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"7/0", "Please don't divide by zero."},
        {"7/(3-3)", "Please don't divide by zero."},
        {"(2+3", "Malformed expression, Check your parenthesis."},
        {"(", "Malformed expression, Check your parenthesis."},
        {"((1)", "Malformed expression, Check your parenthesis."},
    };
    const IntegerExpression expression(0, 60);
    for (const auto& c : cases) {
        try {
            expression.Evaluate(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const FrontendError& e) {
            EXPECT_EQ(e.caption, kRangeCaption) << c.text;
            EXPECT_EQ(e.text, c.message) << c.text;
        }
    }
}

TEST(IntegerExpression, LongInputNeitherRecursesPerOperatorNorNestsWithoutBound)
{
    const IntegerExpression expression(0, 0);
    std::string sum = "1";
    for (int i = 0; i < 200000; ++i) {
        sum += "+1";
    }
    EXPECT_EQ(expression.Evaluate(sum), 200001);
    EXPECT_EQ(expression.Evaluate("(" + sum + ")"), 200001);

    // Nesting up to the limit must still work; far beyond it the evaluator has to throw before it
    // uses up the stack.
    const unsigned allowed = IntegerExpression::kMaxNesting;
    EXPECT_EQ(expression.Evaluate(std::string(allowed, '(') + "9" + std::string(allowed, ')')), 9);
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    EXPECT_THROW(expression.Evaluate(deep), FrontendError);
}

// Mind the order: Define takes the default before the bounds, this helper takes it last.
NumericParameter<int> Bounded(std::int32_t min, std::int32_t max, std::int32_t defaultValue = 5)
{
    NumericParameter<int> p;
    p.Define("timeout", "Time-out", "Seconds to wait", defaultValue, min, max);
    return p;
}

TEST(NumericParameter, AcceptsValuesInRangeAndTheDefaultForAnEmptyText)
{
    const Evaluation cases[] = {{"30", 30}, {"0", 0}, {"MAX", 60}, {"0x3C", 60}, {"", 5}};
    for (const Evaluation& c : cases) {
        NumericParameter<int> p = Bounded(0, 60);
        p.SetValue(c.text);
        EXPECT_EQ(p.GetValue(), c.value) << c.text;
    }
    // The default is not checked against the bounds.
    NumericParameter<int> p = Bounded(10, 20, 99);
    p.SetValue("");
    EXPECT_EQ(p.GetValue(), 99);
}

TEST(NumericParameter, RefusesOutOfRangeAndZeroFromAnythingButTheLiteral)
{
    // Except for 61 and 1K, these texts give 0, which lies within 0 to 60, yet only the literal 0
    // may produce it.
    const Evaluation cases[] = {{"61", 61}, {"00", 0},  {"0x0", 0},   {"0*5", 0},
                                {"MIN", 0}, {"max", 0}, {"1K", 1024}, {"abc", 0}};
    for (const Evaluation& c : cases) {
        NumericParameter<int> p = Bounded(0, 60);
        try {
            p.SetValue(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const FrontendError& e) {
            EXPECT_EQ(e.caption, kRangeCaption);
            EXPECT_EQ(e.text, std::string("You entered ") + c.text + ", please enter a value between 0 and 60");
        }
        // The number is stored before it is checked, so a refused 61 stays in the parameter after
        // the exception.
        EXPECT_EQ(p.GetValue(), c.value) << "the refused number stays: " << c.text;
    }
}

TEST(NumericParameter, UpperBoundAppliesOnlyWhenBelowTheLowerIsImpossible)
{
    // The upper bound counts only when it is greater than the lower one. With 0 and 0 there is no
    // upper limit, and with 10 and 5 the value 1000 passes while 9 is still too low.
    NumericParameter<int> open = Bounded(0, 0);
    open.SetValue("1G");
    EXPECT_EQ(open.GetValue(), 1 << 30);
    EXPECT_THROW(open.SetValue("2G"), FrontendError);  // wraps below min
    EXPECT_EQ(open.GetValue(), INT_MIN);

    NumericParameter<int> reversed = Bounded(10, 5);
    reversed.SetValue("1000");
    EXPECT_EQ(reversed.GetValue(), 1000);
    EXPECT_THROW(reversed.SetValue("9"), FrontendError);
}

TEST(NumericParameter, EvaluationErrorsLeaveTheValueUnchanged)
{
    NumericParameter<int> p = Bounded(0, 60);
    p.SetValue("42");
    // Unlike a range error, an evaluation error is thrown before a value is stored, so 42 remains.
    EXPECT_THROW(p.SetValue("7/0"), FrontendError);
    EXPECT_THROW(p.SetValue("(2+3"), FrontendError);
    EXPECT_EQ(p.GetValue(), 42);
}

}  // namespace
