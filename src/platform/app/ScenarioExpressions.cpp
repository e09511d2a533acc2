// The scenario runner's expressions: evaluating, comparing and arithmetic.
#include "platform/app/ScenarioExpressions.h"

#include "platform/core/World.h"

#include <cmath>

namespace ts::scenario {

namespace {

// Two numbers closer than this are equal: the float fields a scenario reads.
constexpr double kEqualWithin = 1e-4;

// A quoted "+" is text, so arithmetic rejects it where an operator belongs.
bool isOperator(const Token& t) {
    return !t.quoted && (t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/");
}

}  // namespace

// Looks only at the first word and may reach past the end of the line for a bare `store` or
// `count`, so callers check the line's size against it.
std::size_t Expressions::length(const std::vector<Token>& t, std::size_t at) const {
    if (at < t.size() && !t[at].quoted && (t[at].text == "store" || t[at].text == "count")) return 2;
    return 1;
}

std::string Expressions::text(const std::vector<Token>& t, std::size_t at, std::size_t n) const {
    std::string s;
    for (std::size_t i = at; i < at + n && i < t.size(); ++i) s += (i > at ? " " : "") + t[i].text;
    return s;
}

Value Expressions::evaluate(const std::vector<Token>& t, std::size_t at) {
    if (at >= t.size()) throw StepError{"an expression is missing"};
    const std::string& head = t[at].text;
    if (head == "store") {
        if (at + 1 >= t.size()) throw StepError{"store needs a key"};
        const std::string& key = t[at + 1].text;
        // A key never stored reads as the word absent rather than 0, so a scenario can tell it
        // from a stored zero.
        if (!world_.store().has(key)) return word("absent");
        return number(world_.store().getInt(key), true);
    }
    if (head == "count") {
        if (at + 1 >= t.size()) throw StepError{"count needs a component type"};
        const TypeInfo* type = Registry::instance().find(t[at + 1].text);
        if (!type) throw StepError{"unknown component type " + t[at + 1].text};
        return number(static_cast<double>(world_.countOfType(*type)), true);
    }
    if (head == "timescale") return number(world_.time().timeScale, false);
    if (head == "time") return number(world_.time().time, false);
    if (head == "frame") return number(static_cast<double>(world_.time().frameCount), true);
    if (head == "scene") return {Value::Kind::String, 0, false, world_.sceneName(), {}};
    return valueOf(resolve(world_, head));
}

// Replaces once only: what the name holds is not looked up again. A lone `$` has no name after it
// and passes through as plain text.
Token Expressions::substitute(const Token& t) const {
    if (!t.quoted && t.text.size() > 1 && t.text[0] == '$') {
        auto it = names.find(t.text.substr(1));
        if (it == names.end()) throw StepError{"unknown name " + t.text};
        return it->second;
    }
    return t;
}

Comparison Expressions::comparison(const std::string& op) {
    std::optional<Comparison> c = parseComparison(op);
    if (!c) throw StepError{"unknown comparison " + op};
    return *c;
}

// Numbers are compared as numbers only when the value is numeric and the expected token is
// unquoted and parses as one. Every other pairing is compared as text and can answer only == and
// !=.
bool Expressions::compare(const Value& actual, const std::string& op, const Token& expectedIn) const {
    Token expected = substitute(expectedIn);
    Comparison c = comparison(op);
    double want;
    if (!expected.quoted && actual.numeric() && parseNumber(expected.text, want))
        return holds(actual.number, c, want, kEqualWithin);
    // Ordering something that is not a number stops the scenario as an error instead of counting
    // as a failed expectation.
    if (ordersNumbers(c)) throw StepError{op + " compares numbers only"};
    std::string have;
    // A quoted expectation is matched against the raw text of a text value, an unquoted one
    // against the form that messages show.
    if (expected.quoted)
        have = (actual.kind == Value::Kind::Text || actual.kind == Value::Kind::String) ? actual.text : actual.shown();
    else have = actual.shown();
    bool equal = have == expected.text;
    return c == Comparison::Equal ? equal : !equal;
}

bool Expressions::compare(const Value& actual, const std::string& op, const Value& want) {
    Comparison c = comparison(op);
    if (actual.numeric()) return holds(actual.number, c, want.number, kEqualWithin);
    if (!ordersNumbers(c)) return (actual.shown() == want.shown()) == (c == Comparison::Equal);
    throw StepError{op + " compares numbers only"};
}

double Expressions::operand(const Token& in) const {
    Token t = substitute(in);
    double v;
    if (t.quoted || !parseNumber(t.text, v))
        throw StepError{"arithmetic takes numbers, not " + (t.quoted ? quote(t.text) : t.text)};
    return v;
}

// Keeps the finished terms in `sum` and the term still being multiplied in `product`, which gives
// * and / their precedence. For 2 + 3 * 4, product starts at 2, + moves it to sum and sets product
// to 3, * makes product 12, and the result is 14.
Value Expressions::arithmetic(double first, const std::vector<Token>& t, std::size_t at) const {
    if ((t.size() - at) % 2 != 0) throw StepError{"arithmetic: an operator needs a number after it"};
    double sum = 0, product = first;
    for (std::size_t i = at; i < t.size(); i += 2) {
        if (!isOperator(t[i])) throw StepError{"arithmetic: expected + - * or /, not " + t[i].text};
        char op = t[i].text[0];
        double v = operand(t[i + 1]);
        if (op == '*') product *= v;
        else if (op == '/') {
            if (v == 0) throw StepError{"arithmetic: division by zero"};
            product /= v;
        } else {
            sum += product;
            // The sign travels with the new term, so 10 - 2 * 3 builds -2, then -6, and ends at 4.
            product = op == '-' ? -v : v;
        }
    }
    double r = sum + product;
    if (!std::isfinite(r)) throw StepError{"arithmetic: the result is too large"};
    // A result without a fraction is marked as the counts above are. Below 9e15, which is under
    // 2^53, a double still holds every whole number exactly.
    return number(r, std::floor(r) == r && std::fabs(r) < 9e15);
}

}  // namespace ts::scenario
