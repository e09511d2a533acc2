// Whose the file at the store's path is, before anything is changed: its kind and header,
// then its tables (read without a byte changed: immutable, through a journal of first
// commits, or from the first page alone); and, while the game runs, whether the file the
// connection has is still the one at the path.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace ts {

using namespace sqlitestore;

namespace {

// Reads the table list without changing a byte: `throughJournal` false reads the main file
// only (no locks, no journal files made); true also reads a write-ahead journal that is
// already there, for a store whose first commits never reached the main file.
Schema readSchema(const fs::path& file, bool throughJournal) {
    sqlite3* db = nullptr;
    std::string name = throughJournal ? file.string() : immutableUri(file);
    int flags = SQLITE_OPEN_READONLY | (throughJournal ? 0 : SQLITE_OPEN_URI);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (db) keepJournalOnClose(db);
    Schema s = schemaOf(db, rc);
    sqlite3_close_v2(db);
    return s;
}

// The table list from the first page alone, read into memory with the pages after it as
// zeros: SQLite will not read a file whose later pages are missing or damaged, but the first
// page holds the table list of a small database such as ours, which is enough to tell whose
// it is. Only for a header that gives a plausible size.
Schema readFirstPageSchema(const fs::path& file) {
    Schema s;
    std::ifstream in(file, std::ios::binary);
    unsigned char h[100];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return s;
    const std::uint64_t pageSize = headerPageSize(h);
    const std::uint64_t pages = headerWord(h, 28);
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0 || pages == 0 ||
        pages * pageSize > SqliteSettingsStore::kMostBytes) {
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
    else sqlite3_free(bytes);
    s = schemaOf(db, rc);
    sqlite3_close_v2(db);
    return s;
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

}  // namespace

namespace sqlitestore {

// The table list of an open connection.
Schema schemaOf(sqlite3* db, int rc) {
    Schema s;
    if (rc == SQLITE_OK) {
        Statement list;
        rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &list.s,
                                nullptr);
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
                s.gameTable = sqlite3_prepare_v2(db, "SELECT key, value FROM settings LIMIT 0", -1, &columns.s,
                                                 nullptr) == SQLITE_OK;
            }
        }
    }
    if (!s.read) s.error = describe(db, rc);
    return s;
}

}  // namespace sqlitestore

SqliteSettingsStore::Verdict SqliteSettingsStore::inspectKind() const {
    using Kind = Verdict::Kind;
    struct stat st {};
    // Missing, or its folder missing or not a folder: nothing there to lose; making the
    // store there fails (or not) when it is opened.
    if (::stat(file_.c_str(), &st) != 0) return {Kind::Missing, ""};
    if (!S_ISREG(st.st_mode)) return {Kind::Foreign, fileKind(st.st_mode)};
    if (faccessat(AT_FDCWD, file_.c_str(), R_OK, AT_EACCESS) != 0)
        return {Kind::Foreign, "it cannot be read (" + std::string(std::strerror(errno)) + ")"};
    // An empty file is what a first start cut short leaves: it holds nothing.
    if (st.st_size == 0) return {Kind::Fresh, ""};
    if (static_cast<std::uintmax_t>(st.st_size) > kMostBytes)
        return {Kind::Foreign, "it is " + std::to_string(st.st_size) +
                                   " bytes, far more than the game's store ever holds (at most " +
                                   std::to_string(kMostBytes >> 20) + " MiB)"};
    char header[16] = {};
    int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {Kind::Foreign, "it cannot be read (" + std::string(std::strerror(errno)) + ")"};
    ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
        return {Kind::Damaged, "it is not an SQLite database"};
    if (st.st_size < 100)
        return {Kind::Damaged,
                "it is an SQLite file too short to hold a table (" + std::to_string(st.st_size) + " bytes)"};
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
    if (!s.read)
        return {Kind::Damaged, "its tables cannot be read, so it cannot be told to be the game's (" + s.error + ")"};
    if (s.gameTable) return {Kind::Ours, ""};
    if (s.settings) return {Kind::Foreign, "its table \"settings\" is not the game's (no key and value columns)"};
    // A database with no table at all, and no mark of a program in its header, holds
    // nothing: a first start cut short leaves one.
    if (s.tables.empty() && !markedByAProgram(file_)) return {Kind::Fresh, ""};
    std::string names;
    for (std::size_t i = 0; i < s.tables.size() && i < 4; ++i) names += (i ? ", " : "") + s.tables[i];
    if (s.tables.size() > 4) names += ", ...";
    if (names.empty())
        return {Kind::Foreign, "it is another program's SQLite database (its header is marked, it has no tables)"};
    return {Kind::Foreign, "it is another program's SQLite database (tables: " + names + ")"};
}

bool SqliteSettingsStore::refuses(const Verdict& v) const {
    return v.kind == Verdict::Kind::Foreign || (v.kind == Verdict::Kind::Damaged && place_ == StorePlace::Named);
}

// True when the file at the path is no longer the one the connection has open (deleted, or
// another put in its place): says so once, lets the connection go and marks every value to
// be written afresh by the next attempt.
bool SqliteSettingsStore::checkIdentity() {
    lastCheck_ = Clock::now();
    if (!identityKnown_) return false;
    struct stat st {};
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

}  // namespace ts
