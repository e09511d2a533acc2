// Comparison: the six operators as a table of their written forms.
#include "platform/app/Comparison.h"

#include <cmath>
#include <utility>

namespace ts {

namespace {

// Read in both directions: parseComparison goes from word to operator, comparisonText back. A new
// operator needs a row here and a case in holds.
constexpr std::pair<Comparison, const char*> kWritten[] = {
    {Comparison::Equal, "=="},       {Comparison::NotEqual, "!="}, {Comparison::Less, "<"},
    {Comparison::LessOrEqual, "<="}, {Comparison::Greater, ">"},   {Comparison::GreaterOrEqual, ">="},
};

}  // namespace

std::optional<Comparison> parseComparison(std::string_view word) {
    for (const auto& [c, text] : kWritten)
        if (word == text) return c;
    return std::nullopt;
}

const char* comparisonText(Comparison c) {
    for (const auto& [k, text] : kWritten)
        if (k == c) return text;
    return "?";
}

bool ordersNumbers(Comparison c) { return c != Comparison::Equal && c != Comparison::NotEqual; }

// The tolerance widens only Equal and NotEqual. With 1e-4, 1.00005 against 1 is Equal and yet also
// Greater, since the ordering cases compare exactly. A NaN on either side makes all six answers
// false, NotEqual included.
bool holds(double have, Comparison c, double want, double tolerance) {
    switch (c) {
        case Comparison::Equal: return std::fabs(have - want) <= tolerance;
        case Comparison::NotEqual: return std::fabs(have - want) > tolerance;
        case Comparison::Less: return have < want;
        case Comparison::LessOrEqual: return have <= want;
        case Comparison::Greater: return have > want;
        case Comparison::GreaterOrEqual: return have >= want;
    }
    return false;
}

}  // namespace ts
