// The stored settings on disk: one SQLite table of key to 32-bit integer, all read into memory
// at open, every write committed before setInt returns. A broken file is moved aside and a
// fresh store started; writes the disk refuses stay in memory and are retried by
// flushPending(), so nothing the game wrote is dropped without a log line.
#pragma once

#include "platform/core/SettingsStore.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ts {

class SqliteSettingsStore final : public SettingsStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    SqliteSettingsStore(std::filesystem::path file, LogFn log);
    ~SqliteSettingsStore() override;
    SqliteSettingsStore(const SqliteSettingsStore&) = delete;
    SqliteSettingsStore& operator=(const SqliteSettingsStore&) = delete;

    int getInt(const std::string& key, int fallback = 0) const override;
    void setInt(const std::string& key, int value) override;
    bool has(const std::string& key) const override;
    std::vector<std::pair<std::string, int>> all() const override;
    void clear() override;
    void flushPending() override;
    // Keys whose latest value is not on disk yet, plus one for a clear that has not reached it.
    std::size_t pendingWrites() const override;

    // Least wall time between two retries while the disk refuses writes (1 s by default).
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    const std::filesystem::path& file() const { return file_; }

private:
    enum class Outcome { Ok, Broken, Unavailable };
    using Clock = std::chrono::steady_clock;

    struct Result {
        Outcome outcome = Outcome::Ok;
        int code = 0;  // SQLite's extended result code of the failure
        std::string reason;
    };

    Result connect(bool immutable, std::map<std::string, int>& rows, bool first);
    bool open(bool first);
    bool moveAside(std::filesystem::path& aside, std::string& error);
    bool commitPending(std::string& reason);
    bool attempt();
    void closeDb();
    void say(const std::string& line) const;

    std::filesystem::path file_;
    LogFn log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;

    std::map<std::string, int> values_;
    std::map<std::string, int> pending_;  // latest value of each key not yet on disk
    bool clearPending_ = false;           // a clear() the disk has not taken yet

    bool failing_ = false;  // the current failure has been logged; the next success is reported
    std::string lastReason_;
    std::chrono::milliseconds retryInterval_{1000};
    Clock::time_point lastAttempt_{};
};

}  // namespace ts
