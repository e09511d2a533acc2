// The store's writes: every change committed before setInt returns (one key alone, several in
// one transaction), a full disk given the journal's room once more; a refused write logged
// once in plain words and SQLite's, kept in memory and retried at most once a second, and the
// line when writes land again.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include <sys/statvfs.h>
#include <cerrno>

namespace ts {

using namespace sqlitestore;

namespace {

// Whether the file (or, while it is missing, the nearest folder above it) is on a disk
// mounted read-only.
bool onReadOnlyDisk(const fs::path& file) {
    fs::path p = file.empty() ? fs::path(".") : file;
    struct statvfs vfs {};
    while (::statvfs(p.c_str(), &vfs) != 0) {
        if (!p.has_parent_path() || p.parent_path() == p) return false;
        p = p.parent_path();
    }
    return (vfs.f_flag & ST_RDONLY) != 0;
}

// Why a write cannot land, in words a player can act on.
std::string plainReason(int code, int sysErrno, const std::string& technical) {
    int primary = code & 0xff;
    if (primary == SQLITE_FULL || sysErrno == ENOSPC || sysErrno == EDQUOT) return "the disk is full";
    if (sysErrno == EROFS) return "the disk is read-only";
    if (sysErrno == EFBIG) return "the file may not grow any more";
    if (primary == SQLITE_READONLY || sysErrno == EACCES || sysErrno == EPERM)
        return "the file or its folder is read-only";
    if (sysErrno == ENOTDIR || sysErrno == ENOENT) return "its folder is missing and cannot be made";
    if (primary == SQLITE_BUSY) return "another program is holding the file";
    return technical;
}

}  // namespace

void SqliteSettingsStore::flushPending() {
    auto now = Clock::now();
    // A look at the file once in a while: a store deleted under the game is written afresh
    // even when nothing changes.
    if (now - lastCheck_ >= retryInterval_ && checkIdentity()) {
        attempt();
        return;
    }
    if (pending_.empty() && !clearPending_) return;
    if (now - lastAttempt_ < retryInterval_) return;
    attempt();
}

bool SqliteSettingsStore::saveNow() {
    checkIdentity();
    if (!pending_.empty() || clearPending_) attempt();
    return pendingWrites() == 0;
}

// The plain words first, then SQLite's or the system's, which may name a symptom ("No such
// file") rather than the cause.
std::string SqliteSettingsStore::failureText() const {
    return lastProblem_.empty() || lastProblem_ == lastReason_ ? lastReason_ : lastProblem_ + ": " + lastReason_;
}

// On a disk mounted read-only, that is what stops every write, whatever SQLite passed on (a
// WAL store there fails first for want of its journal index: "No such file").
std::string SqliteSettingsStore::problemFor(int code, int sysErrno, const std::string& technical) const {
    return plainReason(code, onReadOnlyDisk(file_) ? EROFS : sysErrno, technical);
}

void SqliteSettingsStore::fail(const std::string& reason, const std::string& problem) {
    lastReason_ = reason;
    lastProblem_ = problem;
    if (!failing_) {
        say("Stored settings: cannot write " + file_.string() + " (" + failureText() +
            "); keeping changes in memory and retrying");
        failing_ = true;
    }
}

bool SqliteSettingsStore::attempt() {
    lastAttempt_ = Clock::now();
    checkIdentity();
    // Nothing is written without the lock: another copy may have the store by now.
    std::string detail;
    if (LockState l = takeLock(detail); l != LockState::Held) {
        fail(detail, lastProblem_);
        return false;
    }
    // A connection that came up read-only stays read-only: open again, the file may be
    // writable by now.
    if (!db_ || readOnlyFallback_ || sqlite3_db_readonly(db_, "main") == 1) open(false);
    if (!db_ || readOnlyFallback_) {
        fail(lastReason_, lastProblem_);
        return false;
    }
    std::string reason;
    int code = 0, sysErrno = 0;
    if (!commitOrMakeRoom(reason, code, sysErrno)) {
        fail(reason, problemFor(code, sysErrno, reason));
        return false;
    }
    std::size_t saved = pendingWrites();
    pending_.clear();
    clearPending_ = false;
    if (failing_) {
        // Whatever the journal grew to while the disk refused it goes back to the disk.
        shrinkJournal();
        say("Stored settings: " + file_.string() + " is writable again; saved " + std::to_string(saved) +
            " pending change(s)");
        failing_ = false;
    }
    return true;
}

// A commit the disk has no room for is tried once more after the journal has been folded
// into the file and cut to nothing: what that frees is about what the commit needs.
bool SqliteSettingsStore::commitOrMakeRoom(std::string& reason, int& code, int& sysErrno) {
    if (commitPending(reason, code, sysErrno)) return true;
    if ((code & 0xff) != SQLITE_FULL && sysErrno != ENOSPC && sysErrno != EDQUOT) return false;
    shrinkJournal();
    return commitPending(reason, code, sysErrno);
}

bool SqliteSettingsStore::commitPending(std::string& reason, int& code, int& sysErrno) {
    auto upsert = [&](const std::string& key, int value) {
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, value);
        int rc = sqlite3_step(upsert_);
        sqlite3_reset(upsert_);
        sqlite3_clear_bindings(upsert_);
        return rc;
    };
    auto failed = [&](int rc) {
        reason = describe(db_, rc);
        code = rc;
        sysErrno = systemErrno(db_, rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };

    // The common case, one changed key: a single autocommitted statement.
    if (!clearPending_ && pending_.size() == 1) {
        int rc = upsert(pending_.begin()->first, pending_.begin()->second);
        return rc == SQLITE_DONE ? true : failed(rc);
    }
    // Everything that waited goes in one transaction: all of it lands or none.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    if (clearPending_) {
        rc = sqlite3_exec(db_, "DELETE FROM settings", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }
    for (const auto& [key, value] : pending_) {
        rc = upsert(key, value);
        if (rc != SQLITE_DONE) return failed(rc);
    }
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return true;
}

}  // namespace ts
