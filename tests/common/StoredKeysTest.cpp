// The table of stored keys: every key the game keeps, spelled exactly, with the value a read
// yields while the key is absent, and the ownership key family.
#include "common/StoredKeys.h"
#include "platform/core/SettingsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(StoredKeys, EveryKeyIsListedWithItsDefault) {
    const std::map<std::string, int> expected = {
        {"Coins", 0},
        {"TotalKills", 0},
        {"Level", 0},
        {"normal", 0},
        {"arc", 0},
        {"timelap", 0},
        {"weapon", 0},
        {"PreviousEnvironment", 0},
        {"Enemykilled", 0},
        {"Gotolevels", 0},
        {"reward", 0},
        {"Sound", 1},
        {"Music", 1},
        {"privacypolicy", 0},
        {"MopubInitialized", 0},
    };
    std::map<std::string, int> table;
    for (const StoredKey& k : kStoredKeys) {
        EXPECT_TRUE(table.emplace(k.key, k.fallback).second) << "listed twice: " << k.key;
        EXPECT_EQ(StoredKeys::defaultFor(k.key), k.fallback) << k.key;
    }
    EXPECT_EQ(table, expected);
}

TEST(StoredKeys, NamesAreTheKeysThemselves) {
    EXPECT_STREQ(keys::Coins, "Coins");
    EXPECT_STREQ(keys::timelap, "timelap");
    EXPECT_STREQ(keys::Enemykilled, "Enemykilled");
    EXPECT_STREQ(keys::MopubInitialized, "MopubInitialized");
}

TEST(StoredKeys, OwnershipKeysFollowTheSelectedVehicleKey) {
    EXPECT_EQ(ownershipKey(0), "weapon0");
    EXPECT_EQ(ownershipKey(3), "weapon3");
    EXPECT_EQ(ownershipKey(12), "weapon12");
    EXPECT_EQ(StoredKeys::defaultFor(ownershipKey(3)), 0);
    // Keys are case-sensitive: a differently cased name is not a listed key.
    EXPECT_EQ(StoredKeys::defaultFor("sound"), 0);
    static_assert(StoredKeys::defaultFor("Music") == 1);
}

TEST(StoredKeys, AReadOfAnAbsentKeyYieldsTheTablesDefaultAndAStoredValueWins) {
    ts::MemorySettingsStore store;
    EXPECT_EQ(storedValue(store, keys::Sound), 1);
    EXPECT_EQ(storedValue(store, keys::Music), 1);
    EXPECT_EQ(storedValue(store, keys::Coins), 0);
    EXPECT_EQ(storedValue(store, ownershipKey(2)), 0);
    store.setInt(keys::Sound, 0);
    store.setInt(ownershipKey(2), 1);
    EXPECT_EQ(storedValue(store, keys::Sound), 0);
    EXPECT_EQ(storedValue(store, ownershipKey(2)), 1);
}

}  // namespace
