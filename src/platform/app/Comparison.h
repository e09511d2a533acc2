// Comparison: the comparison operators of the app's text formats - a scenario's `expect` and
// `until`, an event script's `wait store` - read and written one way (== != < <= > >=), and
// whether one holds between two numbers.
#pragma once

#include <optional>
#include <string_view>

namespace ts {

enum class Comparison { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// The comparison a word writes; nothing for any other word.
std::optional<Comparison> parseComparison(std::string_view word);
// How the comparison is written ("==", ...).
const char* comparisonText(Comparison c);
// True for < <= > >=, which only numbers can answer.
bool ordersNumbers(Comparison c);
// `have` compared with `want`. Two numbers no more than `tolerance` apart are equal: the
// scenarios give 1e-4 for the float fields they read; whole numbers compare exactly with 0.
bool holds(double have, Comparison c, double want, double tolerance = 0);

}  // namespace ts
