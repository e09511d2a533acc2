// The SQLite stored settings: telling the game's own file from anything else, the lock on the
// store file that keeps a second running copy out, opening (salvaging a damaged store of our
// own into a fresh one and setting it aside), the write-through upsert, the journal kept
// small, and the pending writes kept in memory while the disk refuses them.
#include "platform/core/SqliteSettingsStore.h"

#include "platform/core/DataPaths.h"
#include "platform/core/Printable.h"

#include <sqlite3.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>

namespace ts {
namespace fs = std::filesystem;

namespace {

// Long enough to ride out another connection's commit, short enough not to stall a frame
// badly; a store that stays busy goes down the retry path like any other refused write.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kTable = "settings";

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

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

// Whether the file (or, while it is missing, the nearest folder above it) is on a disk
// mounted read-only.
bool onReadOnlyDisk(const fs::path& file) {
    fs::path p = file.empty() ? fs::path(".") : file;
    struct statvfs vfs{};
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
    if (primary == SQLITE_READONLY || sysErrno == EACCES || sysErrno == EPERM) return "the file or its folder is read-only";
    if (sysErrno == ENOTDIR || sysErrno == ENOENT) return "its folder is missing and cannot be made";
    if (primary == SQLITE_BUSY) return "another program is holding the file";
    return technical;
}

// A file path as an SQLite URI, for the connections that must not change anything.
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

// Why a database file is too short to be whole, or "" when it is not (or cannot tell). SQLite reads missing pages as zeros, so a cut file can pass its integrity check and
// still give wrong values. Pages may live in a non-empty journal instead, so then no verdict.
std::string cutShort(const fs::path& file) {
    if (sizeOf(file.string() + "-wal") > 0) return "";
    std::uintmax_t size = sizeOf(file);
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
    if (size >= expected) return "";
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

// What the tables of an SQLite file say about whose it is.
struct Schema {
    bool read = false;
    std::string error;
    std::vector<std::string> tables;
    bool settings = false;   // a table of our table's name
    bool gameTable = false;  // ... with our key and value columns
};

// The table list of an open connection.
Schema schemaOf(sqlite3* db, int rc) {
    Schema s;
    if (rc == SQLITE_OK) {
        Statement list;
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &list.s, nullptr);
        if (rc == SQLITE_OK) {
            while ((rc = sqlite3_step(list.s)) == SQLITE_ROW) {
                const unsigned char* n = sqlite3_column_text(list.s, 0);
                s.tables.emplace_back(n ? reinterpret_cast<const char*>(n) : "");
                if (s.tables.back() == kTable) s.settings = true;
            }
        }
        if (rc == SQLITE_DONE) {
            s.read = true;
            if (s.settings) {
                Statement columns;
                s.gameTable = sqlite3_prepare_v2(db, "SELECT key, value FROM settings LIMIT 0", -1, &columns.s, nullptr) ==
                              SQLITE_OK;
            }
        }
    }
    if (!s.read) s.error = describe(db, rc);
    return s;
}

// Reads the table list without changing a byte: `throughJournal` false reads the main file
// only (no locks, no journal files made); true also reads a write-ahead journal that is
// already there, for a store whose first commits never reached the main file.
Schema readSchema(const fs::path& file, bool throughJournal) {
    sqlite3* db = nullptr;
    std::string name = throughJournal ? file.string() : immutableUri(file);
    int flags = SQLITE_OPEN_READONLY | (throughJournal ? 0 : SQLITE_OPEN_URI);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (db) {
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        int keep = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    Schema s = schemaOf(db, rc);
    sqlite3_close_v2(db);
    return s;
}

// The table list from the first page alone, read into memory with the pages after it as
// zeros: SQLite will not read a file whose later pages are missing or damaged, but the first
// page holds the table list of a small database such as ours, which is enough to tell whose
// it is. Only for a header that gives a plausible size.
Schema readFirstPageSchema(const fs::path& file) {
    constexpr std::uint64_t kMostBytes = 16u << 20;  // far above any store of ours
    Schema s;
    std::ifstream in(file, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return s;
    std::uint64_t pageSize = (std::uint32_t{h[16]} << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    std::uint64_t pages = (std::uint64_t{h[28]} << 24) | (std::uint64_t{h[29]} << 16) | (std::uint64_t{h[30]} << 8) | h[31];
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pages == 0 || pages * pageSize > kMostBytes) {
        s.error = "its header gives an impossible size";
        return s;
    }
    auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(pages * pageSize));
    if (!bytes) return s;
    std::memset(bytes, 0, pages * pageSize);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes), static_cast<std::streamsize>(pageSize));
    if (static_cast<std::uint64_t>(in.gcount()) < pageSize) {
        sqlite3_free(bytes);
        s.error = "its first page is incomplete";
        return s;
    }
    bytes[18] = bytes[19] = 1;  // the plain journal mode: an in-memory copy has no journal
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_deserialize(db, "main", bytes, static_cast<sqlite3_int64>(pages * pageSize),
                                 static_cast<sqlite3_int64>(pages * pageSize),
                                 SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    else
        sqlite3_free(bytes);
    s = schemaOf(db, rc);
    sqlite3_close_v2(db);
    return s;
}

// ---- salvage: the rows a damaged store still gives

// The rows of the game's table in a database image, read in key order from each end, so a
// damaged page in the middle stops neither scan before it: every row that reads is kept.
std::map<std::string, int> rowsOfImage(std::vector<unsigned char>& image) {
    std::map<std::string, int> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_deserialize(db, "main", image.data(), static_cast<sqlite3_int64>(image.size()),
                            static_cast<sqlite3_int64>(image.size()), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return rows;
    }
    for (const char* order : {"ASC", "DESC"}) {
        Statement select;
        std::string sql = std::string("SELECT key, value FROM settings ORDER BY key ") + order;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select.s, nullptr) != SQLITE_OK) break;
        while (sqlite3_step(select.s) == SQLITE_ROW) {
            const unsigned char* k = sqlite3_column_text(select.s, 0);
            sqlite3_int64 v = sqlite3_column_int64(select.s, 1);
            if (!k || sqlite3_column_type(select.s, 1) != SQLITE_INTEGER || v < INT_MIN || v > INT_MAX) continue;
            rows[std::string(reinterpret_cast<const char*>(k), static_cast<std::size_t>(sqlite3_column_bytes(select.s, 0)))] =
                static_cast<int>(v);
        }
    }
    sqlite3_close_v2(db);
    return rows;
}

// Whether the image's first page names the game's table.
bool tableListReads(std::vector<unsigned char>& image) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
              sqlite3_deserialize(db, "main", image.data(), static_cast<sqlite3_int64>(image.size()),
                                  static_cast<sqlite3_int64>(image.size()), SQLITE_DESERIALIZE_READONLY) == SQLITE_OK &&
              schemaOf(db, SQLITE_OK).gameTable;
    sqlite3_close_v2(db);
    return ok;
}

// The first page of a store as the game makes it - its table list, with the game's table at
// page 2 - for an image of `pages` pages of `pageSize` bytes.
std::vector<unsigned char> freshFirstPage(std::uint32_t pageSize, std::uint32_t pages) {
    std::vector<unsigned char> page;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        std::string sql = "PRAGMA page_size=" + std::to_string(pageSize) +
                          "; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
        sqlite3_int64 size = 0;
        unsigned char* bytes = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            (bytes = sqlite3_serialize(db, "main", &size, 0)) != nullptr && size >= static_cast<sqlite3_int64>(pageSize))
            page.assign(bytes, bytes + pageSize);
        sqlite3_free(bytes);
    }
    sqlite3_close_v2(db);
    if (page.size() == pageSize)
        for (int i = 0; i < 4; ++i) page[28 + i] = static_cast<unsigned char>(pages >> (24 - 8 * i));
    return page;
}

// The rows of a damaged store of the game's that can still be trusted. Its pages are read as
// SQLite would; a first page that no longer gives the table list is replaced by the one the
// game writes; bytes missing from a file cut short are taken once as zeros and once as ones,
// and only a row that reads the same both ways (so none of its bytes is missing) is kept.
std::map<std::string, int> salvageRows(const fs::path& file) {
    const std::uintmax_t size = sizeOf(file);
    if (size > SqliteSettingsStore::kMostBytes) return {};
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    std::uint32_t pageSize = bytes.size() >= 18 ? (std::uint32_t{bytes[16]} << 8) | bytes[17] : 0;
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) pageSize = 4096;  // what the game writes
    const std::uint32_t pages = static_cast<std::uint32_t>((bytes.size() + pageSize - 1) / pageSize);
    if (pages < 2) return {};  // the table's rows live from page 2 on
    const bool cut = bytes.size() % pageSize != 0;

    std::vector<unsigned char> zeros = bytes, ones = bytes;
    zeros.resize(std::size_t{pages} * pageSize, 0x00);
    ones.resize(std::size_t{pages} * pageSize, 0xff);
    for (auto* image : {&zeros, &ones}) {
        (*image)[18] = (*image)[19] = 1;  // read as a plain file: an in-memory copy has no journal
        for (int i = 0; i < 4; ++i) (*image)[28 + i] = static_cast<unsigned char>(pages >> (24 - 8 * i));
    }
    if (!tableListReads(zeros)) {
        std::vector<unsigned char> first = freshFirstPage(pageSize, pages);
        if (first.empty()) return {};
        std::copy(first.begin(), first.end(), zeros.begin());
        std::copy(first.begin(), first.end(), ones.begin());
    }
    std::map<std::string, int> rows = rowsOfImage(zeros);
    if (!cut) return rows;
    std::map<std::string, int> other = rowsOfImage(ones);
    std::erase_if(rows, [&](const auto& row) {
        auto it = other.find(row.first);
        return it == other.end() || it->second != row.second;
    });
    return rows;
}

// Whether the header carries a program's application id or schema version, which SQLite
// leaves at 0 and this game never sets.
bool markedByAProgram(const fs::path& file) {
    unsigned char h[100] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    auto nonZero = [&](int at) { return h[at] || h[at + 1] || h[at + 2] || h[at + 3]; };
    return nonZero(60) || nonZero(68);  // user version, application id
}

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
    if (S_ISFIFO(mode)) return "it is a FIFO (named pipe)";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is not a regular file";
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
    if (int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr); rc != SQLITE_OK) return OpenFailure(rc);
    if (int rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr); rc != SQLITE_OK) return OpenFailure(rc);
    // The journal folded back every few commits and cut back when it starts over, so it stays
    // small on a nearly full disk (SQLite's own defaults let it reach 4 MB first).
    const std::string bounds = "PRAGMA wal_autocheckpoint=" + std::to_string(SqliteSettingsStore::kCheckpointPages) +
                               "; PRAGMA journal_size_limit=" + std::to_string(SqliteSettingsStore::kJournalBytes);
    if (int rc = sqlite3_exec(db, bounds.c_str(), nullptr, nullptr, nullptr); rc != SQLITE_OK) return OpenFailure(rc);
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
            say("Stored settings: could not save " + std::to_string(pendingWrites()) + " change(s) to " + file_.string() +
                " (" + failureText() + "): " + unsavedChanges());
    }
    releaseLock();
}

// ---- whose file it is

SqliteSettingsStore::Verdict SqliteSettingsStore::inspectKind() const {
    using Kind = Verdict::Kind;
    struct stat st{};
    // Missing, or its folder missing or not a folder: nothing there to lose; making the
    // store there fails (or not) when it is opened.
    if (::stat(file_.c_str(), &st) != 0) return {Kind::Missing, ""};
    if (!S_ISREG(st.st_mode)) return {Kind::Foreign, fileKind(st.st_mode)};
    if (faccessat(AT_FDCWD, file_.c_str(), R_OK, AT_EACCESS) != 0)
        return {Kind::Foreign, "it cannot be read (" + std::string(std::strerror(errno)) + ")"};
    // An empty file is what a first start cut short leaves: it holds nothing.
    if (st.st_size == 0) return {Kind::Fresh, ""};
    if (static_cast<std::uintmax_t>(st.st_size) > kMostBytes)
        return {Kind::Foreign, "it is " + std::to_string(st.st_size) + " bytes, far more than the game's store ever holds (at most " +
                                   std::to_string(kMostBytes >> 20) + " MiB)"};
    char header[16] = {};
    int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {Kind::Foreign, "it cannot be read (" + std::string(std::strerror(errno)) + ")"};
    ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return {Kind::Damaged, "it is not an SQLite database"};
    if (st.st_size < 100)
        return {Kind::Damaged, "it is an SQLite file too short to hold a table (" + std::to_string(st.st_size) + " bytes)"};
    return {Kind::Ours, ""};  // as far as the header goes
}

SqliteSettingsStore::Verdict SqliteSettingsStore::inspect() const {
    using Kind = Verdict::Kind;
    Verdict v = inspectKind();
    if (v.kind != Kind::Ours) return v;
    Schema s = readSchema(file_, false);
    // The tables of a store whose first commits are still in its journal are there only.
    if (!s.gameTable && sizeOf(file_.string() + "-wal") > 0) {
        Schema journal = readSchema(file_, true);
        if (journal.read) s = std::move(journal);
    }
    if (!s.read) {
        Schema first = readFirstPageSchema(file_);
        if (first.read) s = std::move(first);
    }
    if (!s.read) return {Kind::Damaged, "its tables cannot be read, so it cannot be told to be the game's (" + s.error + ")"};
    if (s.gameTable) return {Kind::Ours, ""};
    if (s.settings) return {Kind::Foreign, "its table \"settings\" is not the game's (no key and value columns)"};
    // A database with no table at all, and no mark of a program in its header, holds
    // nothing: a first start cut short leaves one.
    if (s.tables.empty() && !markedByAProgram(file_)) return {Kind::Fresh, ""};
    std::string names;
    for (std::size_t i = 0; i < s.tables.size() && i < 4; ++i) names += (i ? ", " : "") + s.tables[i];
    if (s.tables.size() > 4) names += ", ...";
    if (names.empty()) return {Kind::Foreign, "it is another program's SQLite database (its header is marked, it has no tables)"};
    return {Kind::Foreign, "it is another program's SQLite database (tables: " + names + ")"};
}

// ---- the lock

namespace {

// The process that holds an flock on the file, from the kernel's table of locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a request still waiting has "->"); 0
// when it cannot be told (no /proc, or a holder the table shows in no pid of ours).
long flockHolder(const struct stat& st) {
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> id >> kind) || kind != "FLOCK" || !(fields >> mode >> access >> pid >> where)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major == major(st.st_dev) && minor == minor(st.st_dev) && inode == static_cast<unsigned long long>(st.st_ino))
            return pid > 0 ? pid : 0;
    }
    return 0;
}

}  // namespace

bool SqliteSettingsStore::refuses(const Verdict& v) const {
    return v.kind == Verdict::Kind::Foreign || (v.kind == Verdict::Kind::Damaged && place_ == StorePlace::Named);
}

// The lock is an flock on the store file itself, so every path that reaches the file (a
// symbolic link, a hard link, another spelling of its folder) meets the same lock, and there
// is nothing beside the store that could be deleted to get round it. A missing store is made
// here, empty (an empty file is a fresh store), so that it is locked before SQLite writes it.
SqliteSettingsStore::LockState SqliteSettingsStore::takeLock(std::string& detail) {
    if (lockFd_ >= 0) return LockState::Held;
    std::error_code folderError;
    if (file_.has_parent_path()) createPrivateFolders(file_.parent_path(), folderError);
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    int e = fd < 0 ? errno : 0;
    // A store that may only be read (its file or its folder read-only) is still locked.
    if (fd < 0 && (e == EACCES || e == EPERM || e == EROFS)) fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // "No such file" says nothing when the folder could not be made, or the file could
        // not be made in it: the first refusal is the true one.
        if (errno != ENOENT || e == 0) e = errno;
        if (e == ENOENT && folderError) e = folderError.value();
        lockErrno_ = e;
        detail = lockDetail_ = "cannot open " + file_.string() + " to lock it (" + std::strerror(e) + ")";
        lastProblem_ = problemFor(0, e, detail);
        return LockState::Unavailable;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lockErrno_ = 0;
        detail = lockDetail_ = file_.string() + " is not a regular file";
        lastProblem_ = "the file there is no longer the game's store";
        return LockState::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            long holder = flockHolder(st);
            detail = "another running copy of the game uses it" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
            std::error_code ec;
            fs::path real = fs::canonical(file_, ec);
            if (!ec && real != fs::absolute(file_, ec).lexically_normal()) detail += "; it is the file " + real.string();
            lastProblem_ = "another running copy of the game uses it";
            return LockState::Busy;
        }
        lockErrno_ = e;
        detail = lockDetail_ = "cannot lock " + file_.string() + " (" + std::strerror(e) + ")";
        lastProblem_ = detail;
        return LockState::Unavailable;
    }
    lockFd_ = fd;
    return LockState::Held;
}

void SqliteSettingsStore::releaseLock() {
    if (lockFd_ < 0) return;
    closeDb();  // first: closing our descriptor would take SQLite's locks on the file with it
    ::close(lockFd_);  // lets go of the lock
    lockFd_ = -1;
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

std::size_t SqliteSettingsStore::pendingWrites() const { return pending_.size() + (clearPending_ ? 1 : 0); }

bool SqliteSettingsStore::saveNow() {
    checkIdentity();
    if (!pending_.empty() || clearPending_) attempt();
    return pendingWrites() == 0;
}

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

// ---- writing

// True when the file at the path is no longer the one the connection has open (deleted, or
// another put in its place): says so once, lets the connection go and marks every value to
// be written afresh by the next attempt.
bool SqliteSettingsStore::checkIdentity() {
    lastCheck_ = Clock::now();
    if (!identityKnown_) return false;
    struct stat st{};
    bool gone = ::stat(file_.c_str(), &st) != 0;
    if (!gone && st.st_dev == device_ && st.st_ino == inode_) return false;
    say("Stored settings: " + file_.string() + (gone ? " was deleted" : " was replaced by another file") +
        " while the game was running; writing its " + std::to_string(values_.size()) + " value(s) afresh");
    identityKnown_ = false;
    // SQLite leaves the journal at the path when its file went away; folded now into the file
    // the connection has (wherever that is now), it is left empty and cannot be replayed into
    // the new store made at the path.
    if (db_) sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    closeDb();
    // The lock was on the file that went: the next write locks what is at the path now.
    releaseLock();
    for (const auto& [key, value] : values_) pending_[key] = value;
    return true;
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
        say("Stored settings: cannot write " + file_.string() + " (" + failureText() + "); keeping changes in memory and retrying");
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

// Folds the whole journal into the file and cuts it to nothing (a journal left by a copy that
// was killed, or one that grew while the disk was full). A failure leaves it as it was.
void SqliteSettingsStore::shrinkJournal() {
    if (db_ && sqlite3_db_readonly(db_, "main") == 0)
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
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

// Opens the file, reports (on the first open) what stops it, sets a damaged store of ours
// aside and starts fresh. Returns whether a connection is up (possibly read-only).
bool SqliteSettingsStore::open(bool first) {
    if (!first) {
        // Whatever took the place of the store since is looked at as at the start.
        if (Verdict v = inspect(); refuses(v)) {
            lastReason_ = file_.string() + " is no longer the game's store: " + v.reason;
            lastProblem_ = "the file there is no longer the game's store";
            return false;
        }
    }
    std::map<std::string, int> rows;
    Result r;
    if (lockFd_ >= 0) {
        r = connect(false, rows, first);
    } else {
        // Without the lock the store is only read: another copy may be writing it.
        r.outcome = Outcome::Unavailable;
        r.reason = lockDetail_;
        r.sysErrno = lockErrno_;
    }
    readOnlyFallback_ = false;
    std::error_code ec;
    if (r.outcome == Outcome::Broken) {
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
        if (lockFd_ >= 0) {
            r = connect(false, rows, first);
        } else {
            r = Result{Outcome::Unavailable, 0, lockErrno_, lockDetail_};
        }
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
    } else if (r.outcome == Outcome::Unavailable && fs::exists(file_, ec)) {
        // A store that cannot be opened for writing (a read-only file in a read-only folder,
        // which WAL mode cannot even read; a full disk; no lock) is read as an unchanging
        // file, so the game starts on its values, and writes wait.
        std::map<std::string, int> readOnlyRows;
        if (connect(true, readOnlyRows, first).outcome == Outcome::Ok) {
            lastReason_ = r.reason;
            lastProblem_ = problemFor(r.code, r.sysErrno, r.reason);
            readOnlyFallback_ = true;
            r.outcome = Outcome::Ok;
            rows = std::move(readOnlyRows);
        }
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
    struct stat st{};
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
    case SQLITE_ERROR:
        r.outcome = Outcome::Broken;
        break;
    case SQLITE_IOERR:
        r.outcome = (code == SQLITE_IOERR_READ || code == SQLITE_IOERR_SHORT_READ) ? Outcome::Broken : Outcome::Unavailable;
        break;
    default:
        // Including a file that cannot be opened: the trouble is around it, not in it.
        r.outcome = Outcome::Unavailable;
    }
    if (db) {
        // Closing would otherwise fold the journal into the file and delete the journal,
        // before the file is set aside.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        int keep = 1;
        sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    }
    sqlite3_close_v2(db);
    return r;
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
    // The lock went aside with the file: the fresh store at the path is locked before it is made.
    releaseLock();
    std::string detail;
    takeLock(detail);
    return true;
}

void SqliteSettingsStore::closeDb() {
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    identityKnown_ = false;
}

void SqliteSettingsStore::say(const std::string& line) const {
    if (log_) log_(line);
}

}  // namespace ts
