// The write-ahead journal kept small: its bounds on every connection that writes, folded
// into the file and cut to nothing when asked (at open, on a full disk, when writes land
// again), left alone by connections that must change nothing, and its files given back the
// database's permissions after a read-only spell.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include <sys/stat.h>
#include <system_error>

namespace ts {

using namespace sqlitestore;

namespace sqlitestore {

// The journal folded back every few commits and cut back when it starts over, so it stays
// small on a nearly full disk (SQLite's own defaults let it reach 4 MB first).
int limitJournal(sqlite3* db) {
    const std::string bounds = "PRAGMA wal_autocheckpoint=" + std::to_string(SqliteSettingsStore::kCheckpointPages) +
                               "; PRAGMA journal_size_limit=" + std::to_string(SqliteSettingsStore::kJournalBytes);
    return sqlite3_exec(db, bounds.c_str(), nullptr, nullptr, nullptr);
}

void keepJournalOnClose(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
    int keep = 1;
    sqlite3_file_control(db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
}

// A store that was read-only once leaves its journal files read-only (SQLite makes them with
// the database's permissions), which would refuse every later write even once the database
// is writable again. Gives them the database's permissions back where we may.
void repairJournalPermissions(const fs::path& file) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return;
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path side = file.string() + suffix;
        std::error_code ec;
        if (fs::exists(side, ec) && !writable(side)) (void)chmod(side.c_str(), st.st_mode & 0777);
    }
}

}  // namespace sqlitestore

// Folds the whole journal into the file and cuts it to nothing (a journal left by a copy that
// was killed, or one that grew while the disk was full). A failure leaves it as it was.
void SqliteSettingsStore::shrinkJournal() {
    if (db_ && sqlite3_db_readonly(db_, "main") == 0)
        sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

}  // namespace ts
