// Stored settings: the game's persistent 32-bit integers by case-sensitive string key.
// Reads come from memory; a write is committed before setInt returns (SQLite back end), or
// kept in memory and retried when the disk refuses it, and then the store says why and what
// is waiting. MemorySettingsStore serves tests and plain scenario runs.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ts {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual int getInt(const std::string& key, int fallback = 0) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual bool has(const std::string& key) const = 0;
    // Every key and value, ordered by key.
    virtual std::vector<std::pair<std::string, int>> all() const = 0;
    // Empties the store (scenario `store clear`, tests).
    virtual void clear() = 0;
    // Retries writes the disk refused earlier; cheap when nothing is pending.
    virtual void flushPending() {}
    // Writes still waiting for the disk.
    virtual std::size_t pendingWrites() const { return 0; }
    // Tries the waiting writes now, whatever the spacing of retries; true when none is left.
    virtual bool saveNow() { return true; }
    // While writes are refused: why, in words a player can act on, with the file
    // ("the disk is full (/home/a/.local/share/treadstorm/settings.db)"); "" while every
    // change is saved.
    virtual std::string saveProblem() const { return {}; }
    // The changes still waiting, as KEY=VALUE in key order ("" when none).
    virtual std::string unsavedChanges() const { return {}; }
    // The value the store itself holds for `key`, read back from where it keeps it: what
    // the next run would start with. Empty when the key is not there (or cannot be read).
    virtual std::optional<int> readBack(const std::string& key) {
        if (!has(key)) return std::nullopt;
        return getInt(key);
    }
};

class MemorySettingsStore final : public SettingsStore {
public:
    int getInt(const std::string& key, int fallback = 0) const override {
        auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    void setInt(const std::string& key, int value) override { values_[key] = value; }
    bool has(const std::string& key) const override { return values_.count(key) != 0; }
    std::vector<std::pair<std::string, int>> all() const override { return {values_.begin(), values_.end()}; }
    void clear() override { values_.clear(); }

private:
    std::map<std::string, int> values_;
};

// Sums on stored counters saturate at the 32-bit limits instead of overflowing.
inline int saturate32(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}
inline int addSaturating(int a, long long b) { return saturate32(static_cast<long long>(a) + b); }
inline int mulSaturating(int a, long long b) {
    long double r = static_cast<long double>(a) * static_cast<long double>(b);
    if (r > INT_MAX) return INT_MAX;
    if (r < INT_MIN) return INT_MIN;
    return static_cast<int>(static_cast<long long>(r));
}

}  // namespace ts
