// Field reflection: the list of a component's fields in order, and reading a field as the
// type it is, refused for a missing name or any other type.
#include "support/TestWorld.h"

#include <gtest/gtest.h>

using namespace ts;
using ts::test::TestWorld;

namespace {

// Runs one component through its own describe, which hands over a name and the live member for
// each field, and checks what comes out. The first test passes a FieldList to describe and
// inspects the entries it gathers. The others go through typedField, which takes the object and a
// name; its result is compared by address, so a pointer to a copy of the right value would still
// fail. Mode and Leg supply the enum and nested struct cases.
enum class Mode { Slow, Fast };

struct Leg {
    float length = 1;
    // Not virtual, as Leg has no base class; this describe is what lets typedField look up
    // "length" on a bare struct.
    void describe(Fields& f) { f("length", length); }
};

// Holds one field for each kind of type the lookups must tell apart. A field added to describe
// also needs its name, at the same position, in the list the first test expects.
class Specimen : public Component {
    TS_COMPONENT(Specimen)
    int count = 3;
    float speed = 2.5f;
    bool armed = true;
    std::string label = "x";
    Vec3 offset{1, 2, 3};
    Mode mode = Mode::Fast;
    Ref<GameObject> target;
    Ref<Specimen> peer;
    std::vector<int> prices{10, 20};
    std::vector<float> weights{0.5f};
    Leg leg;
    int seen = 0;  // state
    void describe(Fields& f) override {
        f("count", count);
        f("speed", speed);
        f("armed", armed);
        f("label", label);
        f("offset", offset);
        f("mode", mode);
        f("target", target);
        f("peer", peer);
        f("prices", prices);
        f("weights", weights);
        f("leg", leg);
        // Going through state instead of the plain call is what sets isState on the entry; the
        // field still takes its place in the list, after leg.
        f.state("seen", seen);
    }
};
TS_REGISTER(Specimen, Component) {}

}  // namespace

TEST(FieldList, ListsEveryFieldInDeclarationOrderAndFindsItByName) {
    TestWorld w;
    auto* s = w.add<Specimen>("S");
    FieldList fields;
    s->describe(fields);
    std::vector<std::string> names;
    for (const auto& e : fields.entries) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"count", "speed", "armed", "label", "offset", "mode", "target", "peer",
                                               "prices", "weights", "leg", "seen"}));
    const FieldList::Entry* seen = fields.find("seen");
    ASSERT_NE(seen, nullptr);
    EXPECT_TRUE(seen->isState);
    EXPECT_EQ(seen->view.ptr, &s->seen);
    EXPECT_FALSE(fields.find("count")->isState);
    EXPECT_EQ(fields.find("Count"), nullptr);  // names are exact
}

TEST(TypedField, ReadsAFieldAsTheTypeItIs) {
    TestWorld w;
    auto* s = w.add<Specimen>("S");
    EXPECT_EQ(typedField<int>(*s, "count"), &s->count);
    EXPECT_EQ(typedField<float>(*s, "speed"), &s->speed);
    EXPECT_EQ(typedField<bool>(*s, "armed"), &s->armed);
    EXPECT_EQ(typedField<std::string>(*s, "label"), &s->label);
    EXPECT_EQ(typedField<Vec3>(*s, "offset"), &s->offset);
    EXPECT_EQ(typedField<Mode>(*s, "mode"), &s->mode);
    EXPECT_EQ(typedField<Ref<GameObject>>(*s, "target"), &s->target);
    EXPECT_EQ(typedField<Ref<Specimen>>(*s, "peer"), &s->peer);
    EXPECT_EQ(typedField<std::vector<int>>(*s, "prices"), &s->prices);
    EXPECT_EQ(typedField<Leg>(*s, "leg"), &s->leg);
    EXPECT_EQ(typedField<int>(*s, "seen"), &s->seen);                // state fields too
    EXPECT_EQ(typedField<float>(s->leg, "length"), &s->leg.length);  // and a struct's own
    *typedField<int>(*s, "count") = 9;
    // The write went through the returned pointer into the component itself, taking count from its
    // initial 3 to 9.
    EXPECT_EQ(s->count, 9);
}

TEST(TypedField, IsNullForAMissingNameOrAnyOtherType) {
    TestWorld w;
    auto* s = w.add<Specimen>("S");
    struct Case {
        const char* what;
        bool found;
    };
    // Each lookup runs while the table is built, so a row keeps only whether a pointer came back.
    // Types must match exactly even where C++ would convert: speed holds 2.5, yet asking for an
    // int gives null, not 2.
    for (const Case& c : std::vector<Case>{
             {"no such name", typedField<int>(*s, "counter") != nullptr},
             {"int read as float", typedField<float>(*s, "count") != nullptr},
             {"float read as int", typedField<int>(*s, "speed") != nullptr},
             {"bool read as int", typedField<int>(*s, "armed") != nullptr},
             {"enum read as int", typedField<int>(*s, "mode") != nullptr},
             {"int read as enum", typedField<Mode>(*s, "count") != nullptr},
             {"object reference read as a component reference", typedField<Ref<Specimen>>(*s, "target") != nullptr},
             {"component reference read as an object reference", typedField<Ref<GameObject>>(*s, "peer") != nullptr},
             {"list of ints read as a list of floats", typedField<std::vector<float>>(*s, "prices") != nullptr},
             {"list of floats read as a list of ints", typedField<std::vector<int>>(*s, "weights") != nullptr},
             {"struct read as a vector", typedField<Vec3>(*s, "leg") != nullptr},
         })
        EXPECT_FALSE(c.found) << c.what;
}
