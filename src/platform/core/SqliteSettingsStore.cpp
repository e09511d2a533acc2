// The SQLite stored settings' face: the refusal, construction (what the path is, the lock,
// the first open) and the final save, the values in memory and what reads back from the
// file. The rest is split by concern over the files named in SqliteSettingsStoreImpl.h.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include <fcntl.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstring>

namespace ts {

using namespace sqlitestore;

namespace sqlitestore {

int systemErrno(sqlite3* db, int rc) {
    int primary = rc & 0xff;
    if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL))
        return sqlite3_system_errno(db);
    return 0;
}

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (int e = systemErrno(db, rc)) text += " (" + std::string(std::strerror(e)) + ")";
    return text;
}

std::string immutableUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    return uri + "?immutable=1";
}

bool writable(const fs::path& p) { return faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0; }

std::uintmax_t sizeOf(const fs::path& p) {
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    return ec ? 0 : size;
}

}  // namespace sqlitestore

StoreRefused::StoreRefused(const fs::path& file, const std::string& reason, bool inUse)
    : std::runtime_error(inUse ? file.string() + " is in use: " + reason
                               : "cannot use " + file.string() + " for the stored settings: " + reason +
                                     "; it was left as it was"),
      file_(file),
      reason_(reason),
      inUse_(inUse) {}

SqliteSettingsStore::SqliteSettingsStore(fs::path file, LogFn log, StorePlace place)
    : file_(std::move(file)), log_(std::move(log)), place_(place) {
    // What the path is can be told before taking the lock, so nothing is made at a path that
    // is plainly not a store; its tables are read under the lock, where no other copy can be
    // half-way through making it.
    if (Verdict v = inspectKind(); refuses(v)) throw StoreRefused(file_, v.reason, false);
    std::string detail;
    if (takeLock(detail) == LockState::Busy) throw StoreRefused(file_, detail, true);
    if (Verdict v = inspect(); refuses(v)) {
        releaseLock();
        throw StoreRefused(file_, v.reason, false);
    }
    // Without the lock (a missing store in a folder that cannot be written) the store still
    // opens to be read; writes wait until the lock can be had.
    if (!open(true)) {
        // Already reported by open(); every write waits in memory for the retry.
        failing_ = true;
        lastAttempt_ = Clock::now();
    } else if (!pending_.empty()) {
        attempt();  // what was salvaged from a damaged store goes into the fresh one now
    }
}

SqliteSettingsStore::~SqliteSettingsStore() {
    checkIdentity();
    if (!pending_.empty() || clearPending_) {
        attempt();
        if (!pending_.empty() || clearPending_)
            say("Stored settings: could not save " + std::to_string(pendingWrites()) + " change(s) to " +
                file_.string() + " (" + failureText() + "): " + unsavedChanges());
    }
    releaseLock();
}

// ---- values

int SqliteSettingsStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool SqliteSettingsStore::has(const std::string& key) const { return values_.count(key) != 0; }

std::vector<std::pair<std::string, int>> SqliteSettingsStore::all() const { return {values_.begin(), values_.end()}; }

void SqliteSettingsStore::setInt(const std::string& key, int value) {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;
    values_[key] = value;
    pending_[key] = value;
    if (failing_) flushPending();
    else attempt();
}

void SqliteSettingsStore::clear() {
    values_.clear();
    pending_.clear();  // the delete covers them
    clearPending_ = true;
    if (failing_) flushPending();
    else attempt();
}

std::size_t SqliteSettingsStore::pendingWrites() const { return pending_.size() + (clearPending_ ? 1 : 0); }

std::string SqliteSettingsStore::saveProblem() const {
    if (!failing_) return "";
    return (lastProblem_.empty() ? lastReason_ : lastProblem_) + " (" + file_.string() + ")";
}

std::string SqliteSettingsStore::unsavedChanges() const {
    std::string text = clearPending_ ? "(clear of every key)" : "";
    for (const auto& [key, value] : pending_) text += (text.empty() ? "" : ", ") + key + "=" + std::to_string(value);
    return text;
}

std::optional<int> SqliteSettingsStore::readBack(const std::string& key) {
    if (checkIdentity()) attempt();
    if (!db_) return std::nullopt;
    Statement select;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM settings WHERE key = ?1", -1, &select.s, nullptr) != SQLITE_OK)
        return std::nullopt;
    sqlite3_bind_text(select.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (sqlite3_step(select.s) != SQLITE_ROW || sqlite3_column_type(select.s, 0) != SQLITE_INTEGER) return std::nullopt;
    sqlite3_int64 v = sqlite3_column_int64(select.s, 0);
    if (v < INT_MIN || v > INT_MAX) return std::nullopt;
    return static_cast<int>(v);
}

void SqliteSettingsStore::say(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace ts
