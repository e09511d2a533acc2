// The FNV-1a hash: the published test values, and values hashed by their bytes.
#include "platform/core/Fnv1a.h"
#include "platform/core/Math.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ts;

// Feeds bytes and whole values into fresh hashers and compares the 64-bit results, first with
// fixed constants, then with each other.
TEST(Fnv1a, GivesThePublishedValues) {
    struct Case {
        std::string text;
        std::uint64_t hash;
    };
    // The empty text feeds no bytes, so its row pins the value a hasher starts from.
    for (const Case& c : std::vector<Case>{
             {"", 0xcbf29ce484222325ull}, {"a", 0xaf63dc4c8601ec8cull}, {"foobar", 0x85944171f73967e8ull}}) {
        Fnv1a h;
        h.bytes(c.text.data(), c.text.size());
        EXPECT_EQ(h.value(), c.hash) << '"' << c.text << '"';
    }
}

TEST(Fnv1a, AValueIsHashedAsTheBytesItHolds) {
    const Vec3 v{1.5f, -2.f, 1e-7f};
    unsigned char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    Fnv1a byValue, byBytes;
    byValue.add(v);
    byBytes.bytes(raw, sizeof raw);
    EXPECT_EQ(byValue.value(), byBytes.value());
}

TEST(Fnv1a, OrderAndEveryBitCount) {
    auto of = [](std::uint64_t a, std::uint64_t b) {
        Fnv1a h;
        h.add(a);
        h.add(b);
        return h.value();
    };
    EXPECT_EQ(of(1, 2), of(1, 2));
    EXPECT_NE(of(1, 2), of(2, 1));
    // Only the top bit of the second value differs, so an add that read just its low 32 bits would
    // fail here.
    EXPECT_NE(of(1, 2), of(1, 2 | (1ull << 63)));
}
