// Salvaging a damaged store of the game's: its pages read in memory (a first page that no
// longer gives the table list replaced by the one the game writes; the bytes of a file cut
// short taken once as zeros and once as ones), every row that reads kept; and the damaged
// file, with its journal, moved aside to NAME.broken-DATE.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include <algorithm>
#include <climits>
#include <ctime>
#include <fstream>
#include <system_error>

namespace ts {

using namespace sqlitestore;

namespace {

// The header's page count, which SQLite trusts over the image's own size.
void setPageCount(std::vector<unsigned char>& image, std::uint32_t pages) {
    for (int i = 0; i < 4; ++i) image[28 + i] = static_cast<unsigned char>(pages >> (24 - 8 * i));
}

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
            rows[std::string(reinterpret_cast<const char*>(k),
                             static_cast<std::size_t>(sqlite3_column_bytes(select.s, 0)))] = static_cast<int>(v);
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
        std::string sql =
            "PRAGMA page_size=" + std::to_string(pageSize) +
            "; CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
        sqlite3_int64 size = 0;
        unsigned char* bytes = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
            (bytes = sqlite3_serialize(db, "main", &size, 0)) != nullptr &&
            size >= static_cast<sqlite3_int64>(pageSize))
            page.assign(bytes, bytes + pageSize);
        sqlite3_free(bytes);
    }
    sqlite3_close_v2(db);
    if (page.size() == pageSize) setPageCount(page, pages);
    return page;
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

namespace sqlitestore {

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
    std::uint32_t pageSize = bytes.size() >= 18 ? headerPageSize(bytes.data()) : 0;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        pageSize = 4096;  // what the game writes
    const std::uint32_t pages = static_cast<std::uint32_t>((bytes.size() + pageSize - 1) / pageSize);
    if (pages < 2) return {};  // the table's rows live from page 2 on
    const bool cut = bytes.size() % pageSize != 0;

    std::vector<unsigned char> zeros = bytes, ones = bytes;
    zeros.resize(std::size_t{pages} * pageSize, 0x00);
    ones.resize(std::size_t{pages} * pageSize, 0xff);
    for (auto* image : {&zeros, &ones}) {
        (*image)[18] = (*image)[19] = 1;  // read as a plain file: an in-memory copy has no journal
        setPageCount(*image, pages);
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

}  // namespace sqlitestore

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

}  // namespace ts
