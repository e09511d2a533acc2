// Opening the store: a connection made and checked (a file cut short refused before SQLite
// reads it, the quick check, the table made or found, its rows read), a damaged store of
// ours set aside with what could be salvaged, a store that cannot be written read as an
// unchanging file, and why a connection failed, told apart as the file's fault or not.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include "platform/core/DataPaths.h"
#include "platform/core/Printable.h"

#include <sys/stat.h>
#include <climits>
#include <cstring>
#include <fstream>

namespace ts {

using namespace sqlitestore;

namespace {

// Why a database file is too short to be whole, or "" when it is not (or cannot tell). SQLite
// reads missing pages as zeros, so a cut file can pass its integrity check and still give wrong
// values. Pages may live in a non-empty journal instead, so then no verdict.
std::string cutShort(const fs::path& file) {
    if (sizeOf(file.string() + "-wal") > 0) return "";
    std::uintmax_t size = sizeOf(file);
    std::ifstream in(file, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return "";
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return "";
    const std::uint64_t pageSize = headerPageSize(h);
    const std::uint32_t pages = headerWord(h, 28);
    // The page count is only kept up to date while the two counters agree.
    if (pages == 0 || headerWord(h, 24) != headerWord(h, 92)) return "";
    std::uint64_t expected = pages * pageSize;
    if (size >= expected) return "";
    return "the file is cut short: " + std::to_string(size) + " of its " + std::to_string(expected) + " bytes";
}

// A step of making a connection that went wrong: SQLite's code, and a reason of our own
// where SQLite's words would not say it.
struct OpenFailure {
    OpenFailure() = default;
    explicit OpenFailure(int rc, std::string why = {}) : code(rc), reason(std::move(why)) {}
    int code = SQLITE_OK;
    std::string reason;
    explicit operator bool() const { return code != SQLITE_OK; }
};

// A file cut short is refused before SQLite reads it; then extended codes, the busy wait,
// and (for a connection that may write) the journal mode and durability.
OpenFailure configure(sqlite3* db, const fs::path& file, bool existed, bool readOnly) {
    if (existed)
        if (std::string cut = cutShort(file); !cut.empty()) return OpenFailure(SQLITE_CORRUPT, cut);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (readOnly) return {};
    if (int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return OpenFailure(rc);
    if (int rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); rc != SQLITE_OK)
        return OpenFailure(rc);
    if (int rc = limitJournal(db); rc != SQLITE_OK) return OpenFailure(rc);
    return {};
}

// SQLite's quick check: one row "ok", or a row per problem, the first few of which make the
// reason, on one line.
OpenFailure quickCheck(sqlite3* db) {
    Statement check;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.s, nullptr);
    if (rc != SQLITE_OK) return OpenFailure(rc);
    std::string text;
    int problems = 0;
    while ((rc = sqlite3_step(check.s)) == SQLITE_ROW) {
        const unsigned char* row = sqlite3_column_text(check.s, 0);
        if (++problems > 3) continue;
        if (!text.empty()) text += "; ";
        text += row ? reinterpret_cast<const char*>(row) : "";
    }
    if (rc != SQLITE_DONE) return OpenFailure(rc);
    if (text == "ok") return {};
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (problems > 3) text += "; ...";
    return OpenFailure(SQLITE_CORRUPT, "integrity check failed: " + text);
}

// Whether the settings table is there; made when it is not and the connection may write.
OpenFailure ensureTable(sqlite3* db, bool readOnly, bool& hasTable) {
    Statement find;
    int rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='settings'", -1, &find.s,
                                nullptr);
    if (rc != SQLITE_OK) return OpenFailure(rc);
    rc = sqlite3_step(find.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return OpenFailure(rc);
    hasTable = rc == SQLITE_ROW;
    if (hasTable || readOnly) return {};
    rc = sqlite3_exec(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return OpenFailure(rc);
    return {};
}

// Every row of the table that holds a 32-bit integer; the keys of the others in `ignored`.
OpenFailure readRows(sqlite3* db, std::map<std::string, int>& rows, std::vector<std::string>& ignored) {
    Statement select;
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select.s, nullptr);
    if (rc != SQLITE_OK) return OpenFailure(rc);
    while ((rc = sqlite3_step(select.s)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(select.s, 0);
        std::string key = k ? std::string(reinterpret_cast<const char*>(k),
                                          static_cast<std::size_t>(sqlite3_column_bytes(select.s, 0)))
                            : std::string();
        sqlite3_int64 v = sqlite3_column_int64(select.s, 1);
        if (!k || sqlite3_column_type(select.s, 1) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) {
            ignored.push_back(std::move(key));
            continue;
        }
        rows[key] = static_cast<int>(v);
    }
    if (rc != SQLITE_DONE) return OpenFailure(rc);
    return {};
}

// The one statement every write goes through, kept for the connection's life.
OpenFailure prepareUpsert(sqlite3* db, sqlite3_stmt*& upsert) {
    int rc = sqlite3_prepare_v3(db,
                                "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                                "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                                -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return OpenFailure(rc);
    return {};
}

}  // namespace

// Opens the file, reports (on the first open) what stops it, sets a damaged store of ours
// aside and starts fresh. Returns whether a connection is up (possibly read-only).
bool SqliteSettingsStore::open(bool first) {
    if (!first && !stillOurs()) return false;
    std::map<std::string, int> rows;
    Result r = connectLocked(rows, first);
    readOnlyFallback_ = false;
    std::error_code ec;
    if (r.outcome == Outcome::Broken) {
        if (!replaceBroken(r, rows, first)) return false;
    } else if (r.outcome == Outcome::Unavailable && fs::exists(file_, ec)) {
        readUnchanging(r, rows, first);
    }
    if (r.outcome != Outcome::Ok) {
        lastReason_ = r.reason;
        lastProblem_ = problemFor(r.code, r.sysErrno, r.reason);
        if (first)
            say("Stored settings: cannot open " + file_.string() + " (" + r.reason +
                "); running on memory only, changes are kept and retried");
        return false;
    }
    // On a late open the values of this run win; keys only the file knows join them, unless
    // this run cleared the store.
    if (!clearPending_)
        for (auto& [key, value] : rows) values_.emplace(key, value);
    return true;
}

// A late open: whatever took the place of the store since is looked at as at the start.
bool SqliteSettingsStore::stillOurs() {
    if (Verdict v = inspect(); refuses(v)) {
        lastReason_ = file_.string() + " is no longer the game's store: " + v.reason;
        lastProblem_ = "the file there is no longer the game's store";
        return false;
    }
    return true;
}

// Without the lock the store is only read: another copy may be writing it.
SqliteSettingsStore::Result SqliteSettingsStore::connectLocked(std::map<std::string, int>& rows, bool first) {
    if (lockFd_ < 0) return Result{Outcome::Unavailable, 0, lockErrno_, lockDetail_};
    return connect(false, rows, first);
}

// A damaged store of ours: what can still be read of it is kept, the file is moved aside and
// a fresh store takes its place. False (with the line said) when it cannot be moved aside or
// the fresh store cannot be made.
bool SqliteSettingsStore::replaceBroken(Result& r, std::map<std::string, int>& rows, bool first) {
    std::map<std::string, int> salvaged = salvageRows(file_);
    fs::path aside;
    std::string error;
    if (!moveAside(aside, error)) {
        lastReason_ = r.reason;
        lastProblem_ = "the store is damaged and could not be moved aside";
        if (first)
            say("Stored settings: " + file_.string() + " cannot be used (" + r.reason +
                ") and could not be moved aside (" + error + "); running on memory only, changes are kept and retried");
        return false;
    }
    say("Stored settings: " + file_.string() + " cannot be used (" + r.reason + "); moved it aside to " +
        aside.string() + " and started a fresh store with the " + std::to_string(salvaged.size()) +
        " value(s) that could still be read");
    rows.clear();
    r = connectLocked(rows, first);
    // They go into the fresh store with the next write (or wait with this run's own
    // changes, which win), unless this run cleared the store.
    if (!clearPending_)
        for (const auto& [key, value] : salvaged)
            if (values_.emplace(key, value).second) pending_[key] = value;
    if (r.outcome != Outcome::Ok) {
        lastReason_ = r.reason;
        lastProblem_ = problemFor(r.code, r.sysErrno, r.reason);
        say("Stored settings: cannot create a fresh store at " + file_.string() + " (" + r.reason +
            "); running on memory only, changes are kept and retried");
        return false;
    }
    return true;
}

// A store that cannot be opened for writing (a read-only file in a read-only folder, which
// WAL mode cannot even read; a full disk; no lock) is read as an unchanging file, so the game
// starts on its values, and writes wait.
void SqliteSettingsStore::readUnchanging(Result& r, std::map<std::string, int>& rows, bool first) {
    std::map<std::string, int> readOnlyRows;
    if (connect(true, readOnlyRows, first).outcome != Outcome::Ok) return;
    lastReason_ = r.reason;
    lastProblem_ = problemFor(r.code, r.sysErrno, r.reason);
    readOnlyFallback_ = true;
    r.outcome = Outcome::Ok;
    rows = std::move(readOnlyRows);
}

SqliteSettingsStore::Result SqliteSettingsStore::connect(bool immutable, std::map<std::string, int>& rows, bool first) {
    closeDb();
    rows.clear();
    std::error_code ec;
    bool existed = fs::exists(file_, ec);
    if (!existed && file_.has_parent_path()) createPrivateFolders(file_.parent_path(), ec);
    if (!immutable && existed && writable(file_)) repairJournalPermissions(file_);

    sqlite3* db = nullptr;
    std::string name = immutable ? immutableUri(file_) : file_.string();
    int flags = immutable ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    OpenFailure f(sqlite3_open_v2(name.c_str(), &db, flags, nullptr));
    const bool readOnly = !f && sqlite3_db_readonly(db, "main") == 1;
    if (!f) f = configure(db, file_, existed, readOnly);
    if (!f) f = quickCheck(db);
    bool hasTable = false;
    if (!f) f = ensureTable(db, readOnly, hasTable);
    if (!f && hasTable) {
        std::vector<std::string> ignored;
        f = readRows(db, rows, ignored);
        // Not something this game wrote; left on disk untouched until the key is written.
        if (first)
            for (const std::string& key : ignored)
                say("Stored settings: ignoring key \"" + printable(key) + "\" in " + file_.string() +
                    ": its value is not a 32-bit integer");
    }
    sqlite3_stmt* upsert = nullptr;
    if (!f) f = prepareUpsert(db, upsert);
    if (f) {
        rows.clear();
        return failure(db, f.code, f.reason);
    }
    db_ = db;
    upsert_ = upsert;
    shrinkJournal();
    // The file this connection has, to notice another in its place later.
    struct stat st {};
    identityKnown_ = ::stat(file_.c_str(), &st) == 0;
    device_ = static_cast<std::uint64_t>(st.st_dev);
    inode_ = static_cast<std::uint64_t>(st.st_ino);
    return {};
}

// Why a connection could not be made, and whether the file is at fault; the connection goes,
// leaving a broken file exactly as it was found.
SqliteSettingsStore::Result SqliteSettingsStore::failure(sqlite3* db, int code, const std::string& reason) {
    Result r;
    r.code = code;
    r.sysErrno = systemErrno(db, code);
    r.reason = reason.empty() ? describe(db, code) : reason;
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR: r.outcome = Outcome::Broken; break;
        case SQLITE_IOERR:
            r.outcome =
                (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ) ? Outcome::Broken : Outcome::Unavailable;
            break;
        default:
            // Including a file that cannot be opened: the trouble is around it, not in it.
            r.outcome = Outcome::Unavailable;
    }
    // Closing would otherwise fold the journal into the file and delete the journal, before
    // the file is set aside.
    if (db) keepJournalOnClose(db);
    sqlite3_close_v2(db);
    return r;
}

void SqliteSettingsStore::closeDb() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    identityKnown_ = false;
}

}  // namespace ts
