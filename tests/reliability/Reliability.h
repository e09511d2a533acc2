// Helpers shared by the bad-input tests: whole-file reads and writes, the project's folders,
// and Witness, a component with one field of each common kind that counts its live instances
// and awakes so a test can tell nothing half-built survived.
#pragma once

#include "platform/core/SettingsStore.h"
#include "platform/core/World.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace reliability {

namespace fs = std::filesystem;

inline fs::path sourceDir() {
    const char* dir = std::getenv("TS_SOURCE_DIR");
    return dir && *dir ? fs::path(dir) : fs::current_path();
}
inline fs::path fixtureAssets() { return sourceDir() / "tests/reliability/fixtures/assets"; }

using ts::test::TempFolder;

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const fs::path& p, const std::string& bytes) {
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
}

class Witness : public ts::Component {
    TS_COMPONENT(Witness)
public:
    Witness() { ++alive; }
    ~Witness() override { --alive; }

    int Count = 0;
    float Speed = 0;
    ts::Vec3 Offset{0, 0, 0};
    std::vector<int> Numbers;
    ts::Ref<ts::GameObject> Target;
    ts::Ref<ts::GameObject> Prefab;
    ts::Ref<Witness> Next;

    void describe(ts::Fields& f) override {
        f("Count", Count);
        f("Speed", Speed);
        f("Offset", Offset);
        f("Numbers", Numbers);
        f("Target", Target);
        f("Prefab", Prefab);
        f("Next", Next);
    }
    void awake() override { ++awakes; }
    void Bump(int by) { Count = ts::addSaturating(Count, by); }

    static inline int alive = 0;
    static inline int awakes = 0;
};

}  // namespace reliability
