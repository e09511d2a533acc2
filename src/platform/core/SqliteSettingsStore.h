// The stored settings on disk: one SQLite table of key to 32-bit integer, all read into memory
// at open, every write committed before setInt returns, the write-ahead journal folded back
// often and kept small. Only the game's own file is ever changed: a path that is a folder, a
// device, a FIFO, a socket, another program's file or database, or a file the game may not
// read is refused (StoreRefused) and left as it was, and so is a store another running copy
// of the game holds (an flock on the store file itself, held for as long as the copy runs,
// met by every path and link that reaches the file; the kernel lets go when the process ends,
// however it ends). A damaged store of the game's own - verifiably the game's, or any
// unreadable file at the game's own place - has the rows that can still be read salvaged into
// a fresh one and is moved aside; writes the disk refuses stay in memory and are retried by
// flushPending(); a store deleted or replaced under the running game is noticed and written
// afresh.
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

// Whose the path is. `Named`: a file the player chose (--store, TREADSTORM_STORE): what cannot
// be told to be the game's store is refused. `Default`: the game's own place in the data
// folder, where a file that cannot be read as a database is the game's, damaged.
enum class StorePlace { Named, Default };

class SqliteSettingsStore final : public SettingsStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    // A file far larger than any store of the game's is refused rather than read.
    static constexpr std::uintmax_t kMostBytes = 16u << 20;
    // The write-ahead journal is folded back into the file once it holds this many pages,
    // and cut back to kJournalBytes when it starts over: about 100 KiB on disk in all, with
    // the file and the journal's index, however long the game runs.
    static constexpr int kCheckpointPages = 8;
    static constexpr int kJournalBytes = 64 * 1024;

    // Throws StoreRefused when the path is not the game's store or another copy holds it.
    SqliteSettingsStore(std::filesystem::path file, LogFn log, StorePlace place = StorePlace::Named);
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
    // game's own store, a regular file that cannot be read as a database (the game's own only
    // at the default place), or something else (with why).
    struct Verdict {
        enum class Kind { Missing, Fresh, Ours, Damaged, Foreign } kind = Kind::Missing;
        std::string reason;
    };
    enum class LockState { Held, Busy, Unavailable };

    // The kind of file and its header, without opening it as a database.
    Verdict inspectKind() const;
    // inspectKind(), then the database's tables; called while holding the lock.
    Verdict inspect() const;
    // Refused at this place: foreign, or damaged where only a verifiable store is ours.
    bool refuses(const Verdict& v) const;
    LockState takeLock(std::string& detail);
    void releaseLock();

    Result connect(bool immutable, std::map<std::string, int>& rows, bool first);
    static Result failure(sqlite3* db, int code, const std::string& reason);
    bool open(bool first);
    bool stillOurs();
    Result connectLocked(std::map<std::string, int>& rows, bool first);
    bool replaceBroken(Result& r, std::map<std::string, int>& rows, bool first);
    void readUnchanging(Result& r, std::map<std::string, int>& rows, bool first);
    bool moveAside(std::filesystem::path& aside, std::string& error);
    bool commitPending(std::string& reason, int& code, int& sysErrno);
    bool commitOrMakeRoom(std::string& reason, int& code, int& sysErrno);
    void shrinkJournal();
    bool attempt();
    bool checkIdentity();
    void closeDb();
    void say(const std::string& line) const;
    std::string problemFor(int code, int sysErrno, const std::string& technical) const;
    std::string failureText() const;
    void fail(const std::string& reason, const std::string& problem);

    std::filesystem::path file_;
    LogFn log_;
    StorePlace place_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;

    // The store file itself, open and flocked for the store's life. It closes only after the
    // connection has: closing any descriptor of the file would drop SQLite's own locks on it.
    int lockFd_ = -1;
    std::string lockDetail_;  // why the lock could not be had, when it could not
    int lockErrno_ = 0;
    bool readOnlyFallback_ = false;  // the file is read as unchanging; writes wait for a real open

    // The file the connection has open, to notice it deleted or replaced.
    bool identityKnown_ = false;
    std::uint64_t device_ = 0, inode_ = 0;
    Clock::time_point lastCheck_{};

    std::map<std::string, int> values_;
    std::map<std::string, int> pending_;  // latest value of each key not yet on disk
    bool clearPending_ = false;           // a clear() the disk has not taken yet

    bool failing_ = false;     // the current failure has been logged; the next success is reported
    std::string lastReason_;   // for the log: SQLite's or the system's words
    std::string lastProblem_;  // for the player: plain words
    std::chrono::milliseconds retryInterval_{1000};
    Clock::time_point lastAttempt_{};
};

}  // namespace ts
