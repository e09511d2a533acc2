// The automated player's progress lines as the reliability tests read them, and the store
// file they speak of: "battle N/M MODE OUTCOME: kills K, coins C, level L (total kills T,
// vehicles owned V)[; not saved: KEY=VALUE, ...]", where the values are what the store holds.
#pragma once

#include "platform/core/SqliteSettingsStore.h"
#include "support/GameProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace reliability {

struct Progress {
    int coins = 0, level = 0, totalKills = 0, owned = 0;
    std::string unsaved;
};

inline std::optional<Progress> parseProgress(const std::string& line) {
    static const std::regex re(R"(^battle \d+/\d+ \w+ [a-z ]+: kills \d+, coins (-?\d+), level (\d+) )"
                               R"(\(total kills (\d+), vehicles owned (\d+)\)(; not saved: (.*))?$)");
    std::smatch m;
    if (!std::regex_match(line, m, re)) return std::nullopt;
    return Progress{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), m[6]};
}

inline std::optional<Progress> lastProgress(const ts::test::GameProcess& game) {
    std::optional<Progress> last;
    for (const std::string& line : game.lines())
        if (auto p = parseProgress(line)) last = p;
    return last;
}

inline std::map<std::string, int> storedValues(const std::filesystem::path& file) {
    ts::SqliteSettingsStore store(file, nullptr);
    auto all = store.all();
    return {all.begin(), all.end()};
}

inline int ownedIn(const std::map<std::string, int>& values) {
    int n = 0;
    for (int i = 0; i < 10; ++i) {
        auto it = values.find("weapon" + std::to_string(i));
        n += it != values.end() && it->second == 1 ? 1 : 0;
    }
    return n;
}

// The store holds what the line said was stored.
inline void expectStoreSays(const std::filesystem::path& file, const Progress& p) {
    auto values = storedValues(file);
    EXPECT_EQ(values["Coins"], p.coins);
    EXPECT_EQ(values["Level"], p.level);
    EXPECT_EQ(values["TotalKills"], p.totalKills);
    EXPECT_EQ(ownedIn(values), p.owned);
}

}  // namespace reliability
