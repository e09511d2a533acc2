// SqliteSettingsStore's inside, shared by the files that implement it, one concern a file:
// the store's face and its values (SqliteSettingsStore.cpp), whose file it is and whether it
// is still there (SqliteSettingsStoreIdentity.cpp), the lock (SqliteSettingsStoreLock.cpp),
// opening a connection (SqliteSettingsStoreOpen.cpp), salvaging a damaged store
// (SqliteSettingsStoreSalvage.cpp), the journal (SqliteSettingsStoreJournal.cpp) and the
// writes with their retries (SqliteSettingsStoreWrites.cpp). Private to core: SQLite's
// header goes no further than these files.
#pragma once

#include "platform/core/SqliteSettingsStore.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ts::sqlitestore {

namespace fs = std::filesystem;

// Long enough to ride out another connection's commit, short enough not to stall a frame
// badly; a store that stays busy goes down the retry path like any other refused write.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kTable = "settings";

struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// The operating system's error behind an SQLite failure, when there is one.
int systemErrno(sqlite3* db, int rc);
// SQLite's words for a failure, with the system's after them.
std::string describe(sqlite3* db, int rc);

// A file path as an SQLite URI, for the connections that must not change anything.
std::string immutableUri(const fs::path& file);
bool writable(const fs::path& p);
// 0 for a file that is not there.
std::uintmax_t sizeOf(const fs::path& p);

// The fields of an SQLite file's 100-byte header that the checks read.
inline std::uint32_t headerWord(const unsigned char* h, int at) {
    return (std::uint32_t{h[at]} << 24) | (std::uint32_t{h[at + 1]} << 16) | (std::uint32_t{h[at + 2]} << 8) |
           h[at + 3];
}
inline std::uint32_t headerPageSize(const unsigned char* h) {
    std::uint32_t size = (std::uint32_t{h[16]} << 8) | h[17];
    return size == 1 ? 65536 : size;
}

// What the tables of an SQLite file say about whose it is.
struct Schema {
    bool read = false;
    std::string error;
    std::vector<std::string> tables;
    bool settings = false;   // a table of our table's name
    bool gameTable = false;  // ... with our key and value columns
};

// The table list of an open connection (`rc`: how opening it went).
Schema schemaOf(sqlite3* db, int rc);

// The rows of a damaged store of the game's that can still be trusted.
std::map<std::string, int> salvageRows(const fs::path& file);

// ---- the journal (SqliteSettingsStoreJournal.cpp)

// The bounds that keep the journal small, set on a connection that may write.
int limitJournal(sqlite3* db);
// Closing the connection leaves the journal as it is: neither folded into the file nor
// deleted (a file being read to tell whose it is, or a broken one about to be set aside).
void keepJournalOnClose(sqlite3* db);
// Gives journal files left read-only by a read-only store the database's permissions back.
void repairJournalPermissions(const fs::path& file);

}  // namespace ts::sqlitestore
