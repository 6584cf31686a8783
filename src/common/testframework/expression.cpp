#include "common/testframework/expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>
#include <vector>

#include "common/testframework/parametererror.h"
#include "common/testframework/tokenizer.h"

namespace {

const char* const kOperators = "+-*/";
const char* const kParenthesisText = "Malformed expression, Check your parenthesis.";

// Two's-complement wrapping arithmetic without signed overflow.
std::int32_t Wrap(std::uint32_t v)
{
    return static_cast<std::int32_t>(v);
}

std::int32_t Add(std::int32_t a, std::int32_t b)
{
    return Wrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t Subtract(std::int32_t a, std::int32_t b)
{
    return Wrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

std::int32_t Multiply(std::int32_t a, std::int32_t b)
{
    return Wrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// Truncates toward zero; the lowest value divided by -1 wraps to itself.
std::int32_t Divide(std::int32_t a, std::int32_t b)
{
    if (b == 0) {
        throw ParameterRangeError("Please don't divide by zero.");
    }
    return b == -1 ? Subtract(0, a) : a / b;
}

// Like formatted stream input of a 32-bit integer: leading white space, then as many
// digits as there are; no digit at all, or a number out of range, reads as 0.
std::int32_t ReadNumber(const std::string& text, int base)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && std::isspace(static_cast<unsigned char>(*first))) {
        ++first;
    }
    std::int32_t value = 0;
    if (std::from_chars(first, last, value, base).ec != std::errc{}) {
        return 0;
    }
    return value;
}

int LeadingCount(const std::string& text, char c)
{
    const auto end = std::find_if(text.begin(), text.end(), [c](char x) { return x != c; });
    return static_cast<int>(end - text.begin());
}

int TrailingCount(const std::string& text, char c)
{
    const auto end = std::find_if(text.rbegin(), text.rend(), [c](char x) { return x != c; });
    return static_cast<int>(end - text.rbegin());
}

int SuffixShift(char suffix)
{
    switch (suffix) {
    case 'G':
        return 30;
    case 'M':
        return 20;
    case 'K':
        return 10;
    default:
        return 0;
    }
}

}  // namespace

IntegerExpression::IntegerExpression(std::int32_t min, std::int32_t max) : min_(min), max_(max) {}

std::int32_t IntegerExpression::Evaluate(const std::string& text) const
{
    return Evaluate(text, 0);
}

// "+" and "-" take the value of the whole rest of the text; the sums are folded from the
// right here instead of recursing once per operator, so long input cannot exhaust the stack.
std::int32_t IntegerExpression::Evaluate(const std::string& text, unsigned depth) const
{
    std::string compact = text;
    std::erase(compact, ' ');
    StringTokenizer tokens(compact, kOperators);
    if (!tokens.hasMoreTokens()) {
        return 0;
    }
    std::vector<std::pair<std::int32_t, char>> pending;  // left operand and + or -
    std::int32_t term = EvaluateFactor(tokens.nextToken(), tokens, depth);
    while (tokens.hasMoreTokens()) {
        const char op = tokens.lastDelimiter();
        const std::int32_t factor = EvaluateFactor(tokens.nextToken(), tokens, depth);
        if (op == '*') {
            term = Multiply(term, factor);
        } else if (op == '/') {
            term = Divide(term, factor);
        } else {
            pending.emplace_back(term, op);
            term = factor;
        }
    }
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        term = it->second == '+' ? Add(it->first, term) : Subtract(it->first, term);
    }
    return term;
}

std::int32_t IntegerExpression::EvaluateFactor(const std::string& token, StringTokenizer& tokens, unsigned depth) const
{
    if (token.starts_with('(')) {
        return EvaluateGroup(token, tokens, depth);
    }
    if (token == "MAX") {
        return max_;
    }
    if (token == "MIN") {
        return min_;
    }
    if (const int shift = SuffixShift(token.back()); shift != 0) {
        return Multiply(ReadNumber(token.substr(0, token.size() - 1), 10), std::int32_t{1} << shift);
    }
    if (token.starts_with("0x")) {
        return ReadNumber(token.substr(2), 16);
    }
    return ReadNumber(token, 10);
}

// Operators split a group into several tokens; it is put back together with the
// delimiter that stood before each token until its parentheses balance.
std::int32_t IntegerExpression::EvaluateGroup(const std::string& token, StringTokenizer& tokens, unsigned depth) const
{
    if (depth >= kMaxNesting) {
        throw ParameterRangeError(kParenthesisText);
    }
    std::string expr = token.substr(1);
    std::string piece = expr;
    int open = 1;
    for (;;) {
        open += LeadingCount(piece, '(') - TrailingCount(piece, ')');
        if (open <= 0) {
            expr.pop_back();
            break;
        }
        const char op = tokens.lastDelimiter();
        if (!tokens.hasMoreTokens()) {
            throw ParameterRangeError(kParenthesisText);
        }
        piece = tokens.nextToken();
        expr += op;
        expr += piece;
    }
    return Evaluate(expr, depth + 1);
}
