// The SQLite stored settings: opening (and setting aside a broken file), the write-through
// upsert, and the pending writes kept in memory while the disk refuses them.
#include "platform/core/SqliteSettingsStore.h"

#include <sqlite3.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ts {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out another connection's commit, short enough not to stall a frame
// badly; a store that stays busy goes down the retry path like any other refused write.
constexpr int kBusyTimeoutMs = 100;

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

std::string describe(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int primary = rc & 0xff;
    if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL)) {
        if (int e = sqlite3_system_errno(db)) text += " (" + std::string(std::strerror(e)) + ")";
    }
    return text;
}

// A file path as an SQLite URI, for the read-only fallback connection.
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

// Why a database file is too short to be whole, or "" when it is not (or cannot tell). SQLite reads missing pages as zeros, so a cut file can pass its integrity check and
// still give wrong values. Pages may live in a non-empty journal instead, so then no verdict.
std::string cutShort(const fs::path& file) {
    std::error_code ec;
    auto wal = fs::file_size(file.string() + "-wal", ec);
    if (!ec && wal > 0) return "";
    // Empty is a new store; a few bytes would be taken for one and overwritten.
    auto size = fs::file_size(file, ec);
    if (!ec && size > 0 && size < 100) return "the file is too short to be a store (" + std::to_string(size) + " bytes)";
    std::ifstream in(file, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return "";
    if (std::memcmp(h, "SQLite format 3", 16) != 0) return "";
    auto be32 = [&](int at) {
        return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) | (std::uint32_t{h[at + 2]} << 8) | h[at + 3];
    };
    std::uint64_t pageSize = (std::uint32_t{h[16]} << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    std::uint32_t pages = be32(28);
    // The page count is only kept up to date while the two counters agree.
    if (pages == 0 || be32(24) != be32(92)) return "";
    std::uint64_t expected = pages * pageSize;
    if (ec || size >= expected) return "";
    return "the file is cut short: " + std::to_string(size) + " of its " + std::to_string(expected) + " bytes";
}

// A store that was read-only once leaves its journal files read-only (SQLite makes them with
// the database's permissions), which would refuse every later write even once the database
// is writable again. Gives them the database's permissions back where we may.
void repairJournalPermissions(const fs::path& file) {
    struct stat st{};
    if (stat(file.c_str(), &st) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file.string() + suffix;
        std::error_code ec;
        if (fs::exists(side, ec) && !writable(side)) (void)chmod(side.c_str(), st.st_mode & 0777);
    }
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

}  // namespace

SqliteSettingsStore::SqliteSettingsStore(fs::path file, LogFn log) : file_(std::move(file)), log_(std::move(log)) {
    if (!open(true)) {
        // Already reported by open(); every write waits in memory for the retry.
        failing_ = true;
        lastAttempt_ = Clock::now();
    }
}

SqliteSettingsStore::~SqliteSettingsStore() {
    if (!pending_.empty() || clearPending_) {
        attempt();
        if (!pending_.empty() || clearPending_) {
            std::string lost;
            if (clearPending_) lost = "(clear of every key)";
            for (const auto& [key, value] : pending_) {
                if (!lost.empty()) lost += ", ";
                lost += key + "=" + std::to_string(value);
            }
            say("Stored settings: could not save " + std::to_string(pendingWrites()) + " change(s) to " +
                file_.string() + " (" + lastReason_ + "): " + lost);
        }
    }
    closeDb();
}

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

void SqliteSettingsStore::flushPending() {
    if (pending_.empty() && !clearPending_) return;
    if (Clock::now() - lastAttempt_ < retryInterval_) return;
    attempt();
}

std::size_t SqliteSettingsStore::pendingWrites() const { return pending_.size() + (clearPending_ ? 1 : 0); }

bool SqliteSettingsStore::attempt() {
    lastAttempt_ = Clock::now();
    // A connection that came up read-only stays read-only: open again, the file may be
    // writable by now.
    if (!db_ || sqlite3_db_readonly(db_, "main") == 1) open(false);
    std::string reason;
    bool ok = db_ ? commitPending(reason) : false;
    if (!db_) reason = lastReason_;
    if (ok) {
        std::size_t saved = pendingWrites();
        pending_.clear();
        clearPending_ = false;
        if (failing_) {
            say("Stored settings: " + file_.string() + " is writable again; saved " + std::to_string(saved) +
                " pending change(s)");
            failing_ = false;
        }
        return true;
    }
    lastReason_ = reason;
    if (!failing_) {
        say("Stored settings: cannot write " + file_.string() + " (" + reason +
            "); keeping changes in memory and retrying");
        failing_ = true;
    }
    return false;
}

bool SqliteSettingsStore::commitPending(std::string& reason) {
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

// Opens the file, reports (on the first open) what stops it, sets a broken file aside and
// starts fresh. Returns whether a connection is up (possibly read-only).
bool SqliteSettingsStore::open(bool first) {
    std::map<std::string, int> rows;
    Result r = connect(false, rows, first);
    std::error_code ec;
    if (r.outcome == Outcome::Broken) {
        fs::path aside;
        std::string error;
        if (!moveAside(aside, error)) {
            lastReason_ = r.reason;
            if (first)
                say("Stored settings: " + file_.string() + " cannot be used (" + r.reason +
                    ") and could not be moved aside (" + error + "); running on memory only, changes are kept and retried");
            return false;
        }
        say("Stored settings: " + file_.string() + " cannot be used (" + r.reason + "); moved it aside to " +
            aside.string() + " and started a fresh store");
        rows.clear();
        r = connect(false, rows, first);
        if (r.outcome != Outcome::Ok) {
            lastReason_ = r.reason;
            say("Stored settings: cannot create a fresh store at " + file_.string() + " (" + r.reason +
                "); running on memory only, changes are kept and retried");
            return false;
        }
    } else if (r.outcome == Outcome::Unavailable && (r.code & 0xff) == SQLITE_READONLY && fs::exists(file_, ec)) {
        // A read-only file in a read-only folder cannot even be read in WAL mode; read it as
        // an unchanging file, so the game starts on its values, and let writes wait.
        std::map<std::string, int> readOnlyRows;
        if (connect(true, readOnlyRows, first).outcome == Outcome::Ok) {
            r.outcome = Outcome::Ok;
            rows = std::move(readOnlyRows);
        }
    }
    if (r.outcome != Outcome::Ok) {
        lastReason_ = r.reason;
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

SqliteSettingsStore::Result SqliteSettingsStore::connect(bool immutable, std::map<std::string, int>& rows, bool first) {
    closeDb();
    std::error_code ec;
    bool existed = fs::exists(file_, ec);
    if (!existed && file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
    if (!immutable && existed && writable(file_)) repairJournalPermissions(file_);

    sqlite3* db = nullptr;
    std::string name = immutable ? immutableUri(file_) : file_.string();
    int flags = immutable ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);

    auto fail = [&](int code, std::string reason = {}) {
        Result r;
        r.code = code;
        r.reason = reason.empty() ? describe(db, code) : std::move(reason);
        switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_FORMAT:
        case SQLITE_ERROR:  // for example a table of the same name with other columns
            r.outcome = Outcome::Broken;
            break;
        case SQLITE_CANTOPEN:
            r.outcome = existed ? Outcome::Broken : Outcome::Unavailable;
            break;
        case SQLITE_IOERR:
            r.outcome = (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ) ? Outcome::Broken
                                                                                     : Outcome::Unavailable;
            break;
        default:
            r.outcome = Outcome::Unavailable;
        }
        if (db) {
            // Leave a broken file exactly as found: closing would otherwise fold the journal
            // into it and delete the journal, before it is set aside.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
            int keep = 1;
            sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
        }
        sqlite3_close_v2(db);
        rows.clear();
        return r;
    };
    if (rc != SQLITE_OK) return fail(rc);
    if (existed)
        if (std::string cut = cutShort(file_); !cut.empty()) return fail(SQLITE_CORRUPT, cut);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);

    bool readOnly = sqlite3_db_readonly(db, "main") == 1;
    if (!readOnly) {
        if ((rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
        if ((rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
    }
    {
        Statement check;
        if ((rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check.s, nullptr)) != SQLITE_OK) return fail(rc);
        // One row "ok", or a row per problem; the first few make the reason, on one line.
        std::string text;
        int problems = 0;
        while ((rc = sqlite3_step(check.s)) == SQLITE_ROW) {
            const unsigned char* row = sqlite3_column_text(check.s, 0);
            if (++problems > 3) continue;
            if (!text.empty()) text += "; ";
            text += row ? reinterpret_cast<const char*>(row) : "";
        }
        if (rc != SQLITE_DONE) return fail(rc);
        if (text != "ok") {
            for (char& c : text)
                if (c == '\n' || c == '\r') c = ' ';
            if (problems > 3) text += "; ...";
            return fail(SQLITE_CORRUPT, "integrity check failed: " + text);
        }
    }
    bool hasTable = false;
    {
        Statement find;
        rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='settings'", -1, &find.s,
                                nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        rc = sqlite3_step(find.s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail(rc);
        hasTable = rc == SQLITE_ROW;
    }
    if (!hasTable && !readOnly) {
        rc = sqlite3_exec(db, "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID",
                          nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
    }
    rows.clear();
    if (hasTable) {
        Statement select;
        if ((rc = sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &select.s, nullptr)) != SQLITE_OK)
            return fail(rc);
        while ((rc = sqlite3_step(select.s)) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(select.s, 0);
            std::string key = k ? std::string(reinterpret_cast<const char*>(k),
                                              static_cast<std::size_t>(sqlite3_column_bytes(select.s, 0)))
                                : std::string();
            sqlite3_int64 v = sqlite3_column_int64(select.s, 1);
            if (!k || sqlite3_column_type(select.s, 1) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) {
                // Not something this game wrote; left on disk untouched until the key is written.
                if (first)
                    say("Stored settings: ignoring key \"" + key + "\" in " + file_.string() +
                        ": its value is not a 32-bit integer");
                continue;
            }
            rows[key] = static_cast<int>(v);
        }
        if (rc != SQLITE_DONE) return fail(rc);
    }
    sqlite3_stmt* upsert = nullptr;
    rc = sqlite3_prepare_v3(db,
                            "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    db_ = db;
    upsert_ = upsert;
    return {};
}

bool SqliteSettingsStore::moveAside(fs::path& aside, std::string& error) {
    closeDb();
    const std::string base = file_.string() + ".broken-" + timestamp();
    std::error_code ec;
    aside = base;
    for (int n = 2; fs::exists(aside, ec) || fs::is_symlink(aside, ec); ++n) aside = base + "-" + std::to_string(n);
    fs::rename(file_, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // The journal files follow the database: a leftover -wal beside the fresh file would be
    // replayed into it.
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path from = file_.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        fs::rename(from, aside.string() + suffix, ec);
        if (ec) fs::remove(from, ec);
    }
    return true;
}

void SqliteSettingsStore::closeDb() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteSettingsStore::say(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace ts
