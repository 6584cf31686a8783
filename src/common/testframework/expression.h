#pragma once
#include <cstdint>
#include <string>

class StringTokenizer;

// The small integer language of numeric test parameters: decimal and 0x hexadecimal
// numbers, the suffixes K, M and G, the words MIN and MAX, * and / binding to the operand
// on their left, + and - applying to the value of the whole rest of the text (8-2+1 is
// 8-(2+1)), and parentheses. Arithmetic is signed 32-bit and wraps. Failures are the
// FrontendError of ParameterRangeError.
class IntegerExpression {
public:
    // Groups nested deeper than this are refused rather than evaluated recursively.
    static constexpr unsigned kMaxNesting = 64;

    IntegerExpression(std::int32_t min, std::int32_t max);

    std::int32_t Evaluate(const std::string& text) const;

private:
    std::int32_t Evaluate(const std::string& text, unsigned depth) const;
    std::int32_t EvaluateFactor(const std::string& token, StringTokenizer& tokens, unsigned depth) const;
    std::int32_t EvaluateGroup(const std::string& token, StringTokenizer& tokens, unsigned depth) const;

    std::int32_t min_;
    std::int32_t max_;
};
