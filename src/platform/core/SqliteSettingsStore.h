// The stored settings on disk: one SQLite table of key to 32-bit integer, all read into memory
// at open, every write committed before setInt returns. Only the game's own file is ever
// changed: a path that is a folder, a device, a FIFO, a socket, another program's file or
// database, or a file the game may not read is refused (StoreRefused) and left as it was, and
// so is a store another running copy of the game holds (through NAME.lock beside it, locked
// for as long as the copy runs; the kernel lets go when the process ends, however it ends).
// A damaged store of the game's own is moved aside and a fresh one started; writes the disk
// refuses stay in memory and are retried by flushPending(); a store deleted or replaced under
// the running game is noticed and written afresh.
#pragma once

#include "platform/core/SettingsStore.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace ts {

// The store cannot be used at all; nothing at the path was changed.
class StoreRefused : public std::runtime_error {
public:
    StoreRefused(const std::filesystem::path& file, const std::string& reason, bool inUse);
    const std::filesystem::path& file() const { return file_; }
    const std::string& reason() const { return reason_; }
    // Refused because another running copy of the game holds it, not for what the file is.
    bool inUse() const { return inUse_; }

private:
    std::filesystem::path file_;
    std::string reason_;
    bool inUse_;
};

class SqliteSettingsStore final : public SettingsStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Throws StoreRefused when the path is not the game's store or another copy holds it.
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
    bool saveNow() override;
    std::string saveProblem() const override;
    std::string unsavedChanges() const override;
    std::optional<int> readBack(const std::string& key) override;

    // Least wall time between two retries while the disk refuses writes, and between two
    // looks at whether the file is still there (1 s by default).
    void setRetryInterval(std::chrono::milliseconds interval) { retryInterval_ = interval; }
    const std::filesystem::path& file() const { return file_; }
    std::filesystem::path lockFile() const { return file_.string() + ".lock"; }

private:
    enum class Outcome { Ok, Broken, Unavailable };
    using Clock = std::chrono::steady_clock;

    struct Result {
        Outcome outcome = Outcome::Ok;
        int code = 0;      // SQLite's extended result code of the failure
        int sysErrno = 0;  // the operating system's error behind it, when there is one
        std::string reason;
    };
    // What is at the path: nothing yet, a store to start (an empty file or database), the
    // game's own store, or something else (with why).
    struct Verdict {
        enum class Kind { Missing, Fresh, Ours, Foreign } kind = Kind::Missing;
        std::string reason;
    };
    enum class LockState { Held, Busy, Unavailable };

    // The kind of file and its header, without opening it as a database.
    Verdict inspectKind() const;
    // inspectKind(), then the database's tables; called while holding the lock.
    Verdict inspect() const;
    LockState takeLock(std::string& detail);
    void releaseLock(bool removeFile);
    bool lockStillOurs() const;

    Result connect(bool immutable, std::map<std::string, int>& rows, bool first);
    static Result failure(sqlite3* db, int code, const std::string& reason);
    bool open(bool first);
    bool moveAside(std::filesystem::path& aside, std::string& error);
    bool commitPending(std::string& reason, int& code, int& sysErrno);
    bool attempt();
    bool checkIdentity();
    void closeDb();
    void say(const std::string& line) const;
    void fail(const std::string& reason, const std::string& problem);

    std::filesystem::path file_;
    LogFn log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;

    int lockFd_ = -1;
    bool lockCreated_ = false;  // this store made the lock file (and may take it away on refusal)
    std::string lockDetail_;    // why the lock could not be had, when it could not
    int lockErrno_ = 0;
    bool readOnlyFallback_ = false;  // the file is read as unchanging; writes wait for a real open

    // The file the connection has open, to notice it deleted or replaced.
    bool identityKnown_ = false;
    std::uint64_t device_ = 0, inode_ = 0;
    Clock::time_point lastCheck_{};

    std::map<std::string, int> values_;
    std::map<std::string, int> pending_;  // latest value of each key not yet on disk
    bool clearPending_ = false;           // a clear() the disk has not taken yet

    bool failing_ = false;  // the current failure has been logged; the next success is reported
    std::string lastReason_;   // for the log: SQLite's or the system's words
    std::string lastProblem_;  // for the player: plain words
    std::chrono::milliseconds retryInterval_{1000};
    Clock::time_point lastAttempt_{};
};

}  // namespace ts
