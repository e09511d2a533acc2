// The comparison operators the scenario files and the event scripts share: each written form
// reads back as itself, nothing else reads as one, and each holds where its sign says, with
// equality within a tolerance when one is given.
#include "platform/app/Comparison.h"

#include <gtest/gtest.h>

#include <string>

namespace ts {
namespace {

TEST(Comparison, EachWrittenFormReadsBackAsItselfAndNothingElseReads) {
    for (const char* text : {"==", "!=", "<", "<=", ">", ">="}) {
        std::optional<Comparison> c = parseComparison(text);
        ASSERT_TRUE(c) << text;
        EXPECT_EQ(std::string(comparisonText(*c)), text);
    }
    for (const char* text : {"", "=", "=<", "=>", "<>", "===", "eq", " ==", "!"})
        EXPECT_FALSE(parseComparison(text)) << '"' << text << '"';
    EXPECT_FALSE(ordersNumbers(Comparison::Equal));
    EXPECT_FALSE(ordersNumbers(Comparison::NotEqual));
    EXPECT_TRUE(ordersNumbers(Comparison::Less));
    EXPECT_TRUE(ordersNumbers(Comparison::GreaterOrEqual));
}

TEST(Comparison, HoldsAsItsSignSaysAndEqualityTakesTheTolerance) {
    struct Case {
        double have;
        const char* op;
        double want;
        double tolerance;
        bool held;
    };
    const Case cases[] = {
        {3, "==", 3, 0, true},
        {3, "==", 4, 0, false},
        {3, "!=", 3, 0, false},
        {-2, "!=", 2, 0, true},
        {7, "<", 7, 0, false},
        {6, "<", 7, 0, true},
        {7, "<=", 7, 0, true},
        {8, "<=", 7, 0, false},
        {7, ">", 7, 0, false},
        {7, ">=", 7, 0, true},
        {6, ">=", 7, 0, false},
        // Within the tolerance two numbers are equal, and not unequal; at 0 only the same.
        {0.80005, "==", 0.8, 1e-4, true},
        {0.80005, "!=", 0.8, 1e-4, false},
        {0.80005, "==", 0.8, 0, false},
        {0.8002, "==", 0.8, 1e-4, false},
        {0.8002, "!=", 0.8, 1e-4, true},
        // The ordering ones ignore it.
        {0.80005, ">", 0.8, 1e-4, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(holds(c.have, *parseComparison(c.op), c.want, c.tolerance), c.held)
            << c.have << " " << c.op << " " << c.want << " within " << c.tolerance;
}

}  // namespace
}  // namespace ts
