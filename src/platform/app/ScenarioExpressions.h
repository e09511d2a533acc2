// The scenario runner's expressions, private to it: `store KEY`, `count TYPE`, the clock words
// (`time`, `timescale`, `frame`, `scene`) or a reference; $NAME for what `let` named; a value
// compared with an expected one (== != < <= > >=; equal numbers within 1e-4); and arithmetic,
// a first number then OPERATOR OPERAND pairs, * and / before + and -.
#pragma once

#include "platform/app/Comparison.h"
#include "platform/app/ScenarioSyntax.h"
#include "platform/app/ScenarioValues.h"

#include <map>
#include <string>
#include <vector>

namespace ts::scenario {

class Expressions {
public:
    explicit Expressions(World& world) : world_(world) {}

    // What `let` named, by name without its $.
    std::map<std::string, Token> names;

    // How many tokens the expression at `at` takes (2 for `store KEY` and `count TYPE`).
    std::size_t length(const std::vector<Token>& t, std::size_t at) const;
    // Its tokens as the file wrote them, for a message.
    std::string text(const std::vector<Token>& t, std::size_t at, std::size_t n) const;
    Value evaluate(const std::vector<Token>& t, std::size_t at);

    // A $NAME token as what it names; any other token as it is.
    Token substitute(const Token& t) const;
    // The comparison an operator token writes; a StepError for any other word.
    static Comparison comparison(const std::string& op);
    // `actual OP expected`, where `expected` is a number, a word, a quoted text or a $NAME.
    bool compare(const Value& actual, const std::string& op, const Token& expected) const;
    // The same with a number computed by arithmetic.
    static bool compare(const Value& actual, const std::string& op, const Value& want);

    // An operand of arithmetic: a number, or a $NAME that holds one.
    double operand(const Token& t) const;
    // `first`, then the pairs t[at], t[at + 1], ... to the end of the line.
    Value arithmetic(double first, const std::vector<Token>& t, std::size_t at) const;

private:
    World& world_;
};

}  // namespace ts::scenario
