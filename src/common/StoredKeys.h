// Every key the game keeps in the stored settings, with the value a read yields when the key
// is absent. Game code reads and writes stored settings only through these names, so a key
// is spelled in exactly one place. The identifiers are the keys themselves, casing included.
#pragma once

#include "platform/core/Log.h"
#include "platform/core/SettingsStore.h"

#include <string>
#include <string_view>

namespace keys {

inline constexpr const char* Coins = "Coins";
inline constexpr const char* TotalKills = "TotalKills";
inline constexpr const char* Level = "Level";
inline constexpr const char* normal = "normal";
inline constexpr const char* arc = "arc";
inline constexpr const char* timelap = "timelap";
// Index of the selected vehicle; also the prefix of the ownership keys (see ownershipKey).
inline constexpr const char* weapon = "weapon";
inline constexpr const char* PreviousEnvironment = "PreviousEnvironment";
inline constexpr const char* Enemykilled = "Enemykilled";
inline constexpr const char* Gotolevels = "Gotolevels";
inline constexpr const char* reward = "reward";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Music = "Music";
inline constexpr const char* privacypolicy = "privacypolicy";
inline constexpr const char* MopubInitialized = "MopubInitialized";

}  // namespace keys

struct StoredKey {
    const char* key;
    int fallback;  // what a read yields while the key is absent
};

// The fixed keys. The ownership keys ("weapon0", "weapon1", ...) are a family built by
// ownershipKey(); each of them defaults to 0 (not owned).
inline constexpr StoredKey kStoredKeys[] = {
    {keys::Coins, 0},
    {keys::TotalKills, 0},
    {keys::Level, 0},
    {keys::normal, 0},
    {keys::arc, 0},
    {keys::timelap, 0},
    {keys::weapon, 0},
    {keys::PreviousEnvironment, 0},
    {keys::Enemykilled, 0},
    {keys::Gotolevels, 0},
    {keys::reward, 0},
    {keys::Sound, 1},
    {keys::Music, 1},
    {keys::privacypolicy, 0},
    {keys::MopubInitialized, 0},
};

// The key saying whether vehicle `vehicleIndex` is owned: "weapon" followed by the index.
inline std::string ownershipKey(int vehicleIndex) { return std::string(keys::weapon) + std::to_string(vehicleIndex); }

struct StoredKeys {
    // The absent-key value of `key`: its table entry, else 0 (ownership keys and any other).
    static constexpr int defaultFor(std::string_view key) {
        for (const StoredKey& k : kStoredKeys)
            if (key == k.key) return k.fallback;
        return 0;
    }
};

// A stored value, or the table's default for its key while the key is absent: the one way
// game code reads the store (the readers below mend what no play can make on top of it).
inline int storedValue(const ts::SettingsStore& store, const std::string& key) {
    return store.getInt(key, StoredKeys::defaultFor(key));
}

// Reads of stored values that an edited, damaged or older store can leave outside what any play
// makes ("Coins" is read by the Wallet, which owns the coins). Each such value is read as the
// nearest one play can make, said in one log line; the store keeps what it holds until the game
// next writes the key. Every other stored value is used as stored (a "Sound" or "Music" other
// than 0 and 1 does what the menu says).

// The highest level the game plays. Its battle asks for 1,000 kills, about 35 minutes of the
// spawners' steady stream, where a level of 2147483647 would ask for more kills than any
// battle could see; the menu's level labels stay four digits. Completing or skipping a level
// at the cap leaves it there.
inline constexpr int kLevelCap = 999;

// "Level": a negative one read as 0, one past kLevelCap as the cap.
inline int storedLevel(const ts::SettingsStore& store, ts::Log& log) {
    int level = storedValue(store, keys::Level);
    if (level < 0) {
        log.write("Stored level " + std::to_string(level) + " is below 0: level 0 is used");
        return 0;
    }
    if (level > kLevelCap) {
        log.write("Stored level " + std::to_string(level) + " is past the highest level, " + std::to_string(kLevelCap) +
                  ": level " + std::to_string(kLevelCap) + " is used");
        return kLevelCap;
    }
    return level;
}

// "Level" once one more level is completed or skipped: one more, up to kLevelCap.
inline int nextLevel(const ts::SettingsStore& store, ts::Log& log) {
    int level = storedLevel(store, log);
    return level < kLevelCap ? level + 1 : kLevelCap;
}

// "Enemykilled", the kills carried into a battle whose kill target is `target`: below 0 read
// as 0; in a battle with a goal (normal or time mode), past the target as the target (its
// revive carries fewer). Free mode has no goal, and a revive there carries any count.
inline int storedCarriedKills(const ts::SettingsStore& store, int target, ts::Log& log) {
    int kills = storedValue(store, keys::Enemykilled);
    if (kills < 0) {
        log.write("Stored carried kills " + std::to_string(kills) + " are below 0: 0 are used");
        return 0;
    }
    const bool goal = storedValue(store, keys::normal) == 1 || storedValue(store, keys::timelap) == 1;
    if (goal && kills > target) {
        log.write("Stored carried kills " + std::to_string(kills) + " are past the battle's target of " +
                  std::to_string(target) + ": " + std::to_string(target) + " are used");
        return target;
    }
    return kills;
}

// "weapon" when it names one of `count` vehicles; otherwise vehicle 0, said in one log line.
inline int storedVehicle(const ts::SettingsStore& store, int count, ts::Log& log) {
    int index = storedValue(store, keys::weapon);
    if (index >= 0 && index < count) return index;
    log.write("Stored vehicle " + std::to_string(index) + " is not one of the " + std::to_string(count) +
              " vehicles: vehicle 0 is used");
    return 0;
}
