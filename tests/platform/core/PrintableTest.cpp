// Text from outside made fit to quote: well-formed UTF-8 kept as it is, every other byte and
// every control character escaped, and a long text cut in the middle without splitting a
// character.
#include "platform/core/Printable.h"

#include <gtest/gtest.h>

#include <string>

namespace ts {
namespace {

using namespace std::string_literals;

TEST(Printable, KeepsWellFormedUtf8AndEscapesEverythingElse) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text", "Coins=5", "Coins=5"},
        {"two, three and four bytes", "Müller · 東京 · 🎯", "Müller · 東京 · 🎯"},
        {"a stray continuation byte", "a\x80z", "a\\x80z"},
        {"a lead byte with nothing after it", "a\xc3", "a\\xc3"},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
        {"an overlong three-byte form", "\xe0\x80\xaf", "\\xe0\\x80\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"control characters", "a\nb\tc\x1b[2J\x7f", "a\\x0ab\\x09c\\x1b[2J\\x7f"},
        {"a NUL", "a\0b"s, "a\\x00b"},
    };
    for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.name;
}

TEST(Printable, ALongTextKeepsItsBeginningAndEndAndSaysWhatWasLeftOut) {
    std::string text = "start:" + std::string(10000, 'x') + ":end";
    std::string out = printable(text, 300);
    EXPECT_EQ(out.rfind("start:xxx", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("xxx:end")) << out;
    EXPECT_NE(out.find(" ... (" + std::to_string(text.size() - 300) + " bytes left out) ... "), std::string::npos)
        << out;
    EXPECT_LT(out.size(), 350u);
    // At its size, a text is whole.
    EXPECT_EQ(printable(std::string(300, 'y'), 300), std::string(300, 'y'));
}

TEST(Printable, ACutNeverSplitsACharacter) {
    const std::string text = [] {
        std::string t;
        for (int i = 0; i < 500; ++i) t += "€";  // three bytes each
        return t;
    }();
    for (std::size_t most : {100u, 101u, 102u, 200u}) {
        std::string out = printable(text, most);
        EXPECT_EQ(out.find("\\x"), std::string::npos) << "a cut split a character at " << most << ": " << out;
    }
}

}  // namespace
}  // namespace ts
