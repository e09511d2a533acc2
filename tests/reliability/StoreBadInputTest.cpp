// Stored-settings files that are empty, cut short, garbage or read-only, made from a real
// store of the game's keys. A damaged store that is still plainly the game's gives one line
// naming it and where it was set aside (bytes kept, never deleted) and a fresh store starts
// with the rows that can still be read, each as it was;
// a file that cannot be told to be the game's is refused and left exactly as it was; a
// journal cut short loses only the commits it cut; a read-only store gives its values and
// keeps new ones until they can land.
#include "Reliability.h"

#include "common/StoredKeys.h"
#include "platform/core/SqliteSettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ts::SqliteSettingsStore;
using Values = std::map<std::string, int>;

struct CapturedLog {
    std::vector<std::string> lines;
    SqliteSettingsStore::LogFn fn() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// What a player's store holds after a while: every listed key and a few owned vehicles.
Values playerValues() {
    Values v;
    int n = 1;
    for (const StoredKey& k : kStoredKeys) v[k.key] = k.fallback + 37 * n++;
    for (int i = 0; i < 4; ++i) v[ownershipKey(i)] = i % 2;
    v[keys::Coins] = 123450;
    return v;
}

void writeStore(const fs::path& file, const Values& values) {
    CapturedLog log;
    SqliteSettingsStore store(file, log.fn());
    for (const auto& [key, value] : values) store.setInt(key, value);
}

Values reopened(const fs::path& file, CapturedLog& log) {
    SqliteSettingsStore store(file, log.fn());
    auto all = store.all();
    return {all.begin(), all.end()};
}

std::vector<fs::path> setAside(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.find(".broken-") != std::string::npos && !n.ends_with("-wal") && !n.ends_with("-shm"))
            out.push_back(e.path());
    }
    return out;
}

// After opening a broken `file`: one line named it, the place it was moved to and the values
// salvaged, and that place holds the exact bytes.
void expectSetAside(const fs::path& folder, const fs::path& file, const std::string& bytes, const CapturedLog& log,
                    std::size_t salvaged) {
    std::vector<fs::path> aside = setAside(folder);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), bytes);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_THAT(log.lines[0], HasSubstr(file.string() + " cannot be used ("));
    EXPECT_THAT(log.lines[0],
                HasSubstr("moved it aside to " + aside[0].string() + " and started a fresh store with the " +
                          std::to_string(salvaged) + " value(s) that could still be read"));
}

// The fresh store at `file` holds what was salvaged, takes a value and keeps both.
void expectFreshStoreKeeps(const fs::path& file, Values salvaged) {
    CapturedLog log;
    {
        SqliteSettingsStore store(file, log.fn());
        store.setInt("fresh", 5);
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    salvaged["fresh"] = 5;
    EXPECT_EQ(reopened(file, log), salvaged);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Sets the damaged store aside and starts a fresh one that holds the values salvaged from
// it, each exactly as `original` had it; returns them.
Values expectSetAsideAndFresh(const fs::path& folder, const fs::path& file, const std::string& bytes,
                              const Values& original) {
    CapturedLog log;
    Values salvaged = reopened(file, log);
    for (const auto& [key, value] : salvaged) {
        auto it = original.find(key);
        EXPECT_TRUE(it != original.end() && it->second == value)
            << "salvaged " << key << "=" << value << ", not what it held";
    }
    expectSetAside(folder, file, bytes, log, salvaged.size());
    expectFreshStoreKeeps(file, salvaged);
    return salvaged;
}

TEST(StoreBadInput, AnEmptyFileIsAnEmptyStoreThatTakesAndKeepsValues) {
    TempFolder dir;
    fs::path file = dir.path() / "settings.db";
    writeFile(file, "");
    CapturedLog log;
    {
        SqliteSettingsStore store(file, log.fn());
        EXPECT_TRUE(store.all().empty());
        for (const auto& [key, value] : playerValues()) store.setInt(key, value);
    }
    // Nothing was in it to lose; the fresh values are on disk.
    EXPECT_TRUE(setAside(dir.path()).empty());
    EXPECT_EQ(reopened(file, log), playerValues());
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// Opening `file` is refused with a reason naming it, and the file keeps its bytes, its inode
// and its modification time; nothing is made or set aside beside it.
void expectRefusedUntouched(const fs::path& folder, const fs::path& file, const std::string& reason) {
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    const std::string bytes = readFile(file);
    std::size_t entries = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
    CapturedLog log;
    try {
        SqliteSettingsStore store(file, log.fn());
        ADD_FAILURE() << "the store opened";
    } catch (const ts::StoreRefused& e) {
        EXPECT_FALSE(e.inUse());
        EXPECT_THAT(std::string(e.what()), HasSubstr(file.string()));
        EXPECT_THAT(e.reason(), HasSubstr(reason));
    }
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(readFile(file), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(entries));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(StoreBadInput, ARealStoreCutShortIsSetAsideWithTheRowsItStillHoldsOnceItsTableListIsWholeAndLeftAloneBefore) {
    TempFolder source;
    const fs::path real = source.path() / "settings.db";
    writeStore(real, playerValues());
    const std::string bytes = readFile(real);
    ASSERT_GE(bytes.size(), 2u * 4096) << "expected a store of at least two pages";

    // A cut that leaves the first page (the table list) whole still shows the file is the
    // game's, so it is set aside; before that, nothing says whose it is, so it is left alone.
    struct Cut {
        std::size_t at;
        const char* refusedFor;  // nullptr: set aside
    };
    const Cut cuts[] = {
        {1, "not an SQLite database"},
        {2, "not an SQLite database"},
        {15, "not an SQLite database"},
        {16, "too short to hold a table"},
        {99, "too short to hold a table"},
        {100, "its tables cannot be read"},
        {2048, "its tables cannot be read"},
        {4095, "its tables cannot be read"},
        {4096, nullptr},
        {4097, nullptr},
        {bytes.size() / 2 + 123, nullptr},
        {bytes.size() - 200, nullptr},
        {bytes.size() - 1, nullptr},
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut.at) + " of " + std::to_string(bytes.size()));
        TempFolder dir;
        fs::path file = dir.path() / "settings.db";
        writeFile(file, bytes.substr(0, cut.at));
        // Even a cut that leaves every page's structure readable (the database would read
        // the missing bytes as zeros and give a wrong value) is set aside, with only the rows
        // none of whose bytes are missing.
        if (cut.refusedFor) {
            expectRefusedUntouched(dir.path(), file, cut.refusedFor);
            continue;
        }
        Values salvaged = expectSetAsideAndFresh(dir.path(), file, bytes.substr(0, cut.at), playerValues());
        // A cut of one byte loses the one row whose last byte it was.
        if (cut.at == bytes.size() - 1) {
            EXPECT_EQ(salvaged.size(), playerValues().size() - 1);
        }
    }
    // The store the cuts were taken from was never touched and still holds everything.
    CapturedLog log;
    EXPECT_EQ(reopened(real, log), playerValues());
}

TEST(StoreBadInput, GarbageOfEveryKindIsRefusedAndLeftAsItWas) {
    TempFolder source;
    const fs::path real = source.path() / "settings.db";
    writeStore(real, playerValues());
    const std::string bytes = readFile(real);

    std::string headerThenNoise = bytes.substr(0, 100);
    for (std::size_t i = 0; i < 8092; ++i) headerThenNoise += static_cast<char>((i * 7919 + 13) % 251);
    std::string noHeader = bytes;
    for (std::size_t i = 0; i < 16; ++i) noHeader[i] = 'x';
    std::string wrongPageSize = bytes;
    wrongPageSize[16] = 0x03;  // a page size that is not a power of two
    wrongPageSize[17] = 0x00;
    std::string zeros(bytes.size(), '\0');

    const std::tuple<const char*, std::string, const char*> cases[] = {
        {"a text file", "Coins=100\nLevel=3\n", "not an SQLite database"},
        {"the header, then noise", headerThenNoise, "its tables cannot be read"},
        {"a store whose header was overwritten", noHeader, "not an SQLite database"},
        {"a header with an impossible page size", wrongPageSize, "its tables cannot be read"},
        {"zeros", zeros, "not an SQLite database"},
    };
    for (const auto& [name, content, reason] : cases) {
        SCOPED_TRACE(name);
        TempFolder dir;
        fs::path file = dir.path() / "settings.db";
        writeFile(file, content);
        expectRefusedUntouched(dir.path(), file, reason);
    }
}

TEST(StoreBadInput, AnotherProgramsTableOfTheSameNameIsRefusedAndKeepsItsRows) {
    TempFolder dir;
    fs::path file = dir.path() / "settings.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE settings(name TEXT, colour TEXT); INSERT INTO settings VALUES('a', 'red');",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    expectRefusedUntouched(dir.path(), file, "its table \"settings\" is not the game's");
    // The other program's row is still where it was.
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::string row;
    sqlite3_exec(
        db, "SELECT name || '=' || colour FROM settings",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += values[0];
            return 0;
        },
        &row, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(row, "a=red");
}

// One store file after a process died between commits: its write-ahead journal holds the
// writes "step-1", "step-2", ... one commit each, none folded into the main file yet.
struct StoreWithJournal {
    std::string db, wal;
    int steps = 0;
};

StoreWithJournal killedMidRun(const fs::path& folder, int steps) {
    fs::path file = folder / "settings.db";
    writeStore(file, playerValues());  // closed cleanly: all of this is in the main file
    pid_t pid = fork();
    if (pid == 0) {
        auto* store = new SqliteSettingsStore(file, nullptr);
        for (int i = 1; i <= steps; ++i) store->setInt("step-" + std::to_string(i), i);
        _exit(0);  // no close, no checkpoint: as if killed
    }
    int status = 0;
    waitpid(pid, &status, 0);
    StoreWithJournal s;
    s.db = readFile(file);
    s.wal = fs::exists(file.string() + "-wal") ? readFile(file.string() + "-wal") : "";
    s.steps = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? steps : -1;
    return s;
}

TEST(StoreBadInput, AJournalCutShortLosesOnlyTheCommitsItCut) {
    TempFolder source;
    StoreWithJournal killed = killedMidRun(source.path(), 60);
    ASSERT_EQ(killed.steps, 60);
    ASSERT_GT(killed.wal.size(), 32u * 1024) << "the writes should be in the journal";

    int previous = 0;
    for (std::size_t cut : {std::size_t{0}, std::size_t{31}, std::size_t{32}, std::size_t{4000}, killed.wal.size() / 3,
                            killed.wal.size() / 2 + 77, killed.wal.size() - 1, killed.wal.size()}) {
        SCOPED_TRACE("journal cut at byte " + std::to_string(cut) + " of " + std::to_string(killed.wal.size()));
        TempFolder dir;
        fs::path file = dir.path() / "settings.db";
        writeFile(file, killed.db);
        writeFile(file.string() + "-wal", killed.wal.substr(0, cut));
        CapturedLog log;
        Values got = reopened(file, log);
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        EXPECT_TRUE(setAside(dir.path()).empty());
        // Everything from before the run, and the steps of a whole number of commits.
        int kept = 0;
        while (got.count("step-" + std::to_string(kept + 1))) ++kept;
        Values expected = playerValues();
        for (int i = 1; i <= kept; ++i) expected["step-" + std::to_string(i)] = i;
        EXPECT_EQ(got, expected);
        EXPECT_GE(kept, previous);  // a longer journal never keeps less
        previous = kept;
        if (cut == killed.wal.size()) {
            EXPECT_EQ(kept, 60);
        }
    }
}

// Permission bits do not bind root, so these run in a child process that became "nobody",
// in a folder handed over to it. Returns the child's failure text ("" when it passed).
constexpr uid_t kNobody = 65534;

std::string asNobody(const fs::path& folder, const std::function<std::string()>& body) {
    if (geteuid() == 0 && chown(folder.c_str(), kNobody, kNobody) != 0) return "skip: cannot hand the folder over";
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result;
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) result = "skip: cannot drop root";
        else result = body();
        if (!result.empty()) (void)!write(fds[1], result.data(), result.size());
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child process died: " + text;
    return text;
}

struct ReadOnlyCase {
    const char* name;
    bool fileReadOnly;
    bool folderReadOnly;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << "read-only " << c.name; }

class StoreReadOnly : public ::testing::TestWithParam<ReadOnlyCase> {};

TEST_P(StoreReadOnly, GivesItsValuesKeepsNewOnesInMemoryAndSavesThemOnceWritable) {
    const ReadOnlyCase c = GetParam();
    TempFolder dir;
    fs::path file = dir.path() / "settings.db";
    std::string failure = asNobody(dir.path(), [&]() -> std::string {
        writeStore(file, playerValues());
        if (c.fileReadOnly && chmod(file.c_str(), 0444) != 0) return "chmod failed";
        if (c.folderReadOnly && chmod(dir.path().c_str(), 0555) != 0) return "chmod failed";
        std::vector<std::string> lines;
        {
            SqliteSettingsStore store(file, [&](const std::string& l) { lines.push_back(l); });
            store.setRetryInterval(std::chrono::milliseconds(0));
            auto all = store.all();
            if (Values(all.begin(), all.end()) != playerValues()) return "the stored values were not all read";
            store.setInt(keys::Coins, 99);
            store.setInt(keys::Level, 42);
            store.flushPending();
            if (store.getInt(keys::Coins) != 99 || store.getInt(keys::Level) != 42)
                return "new values are not readable";
            if (store.pendingWrites() != 2)
                return "expected 2 pending writes, got " + std::to_string(store.pendingWrites());
            if (lines.size() != 1 || lines[0].find("cannot write " + file.string()) == std::string::npos)
                return "expected one line saying the file cannot be written, got " + std::to_string(lines.size()) +
                       (lines.empty() ? "" : ": " + lines[0]);
            if (!setAside(dir.path()).empty()) return "a read-only store was set aside";
            // The file on disk still holds every value from before.
            if (chmod(dir.path().c_str(), 0755) != 0 || chmod(file.c_str(), 0644) != 0) return "chmod back failed";
            store.flushPending();
            if (store.pendingWrites() != 0) return "still pending once writable";
            if (lines.size() != 2 || lines[1].find("writable again") == std::string::npos)
                return "no line saying it recovered";
        }
        Values expected = playerValues();
        expected[keys::Coins] = 99;
        expected[keys::Level] = 42;
        CapturedLog log;
        if (reopened(file, log) != expected) return "the reopened store lacks values";
        return "";
    });
    if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreReadOnly,
                         ::testing::Values(ReadOnlyCase{"File", true, false}, ReadOnlyCase{"Folder", false, true},
                                           ReadOnlyCase{"FileAndFolder", true, true}),
                         [](const ::testing::TestParamInfo<ReadOnlyCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(StoreBadInput, AStoreMadeReadOnlyWhileRunningLosesNothing) {
    TempFolder dir;
    fs::path file = dir.path() / "settings.db";
    std::string failure = asNobody(dir.path(), [&]() -> std::string {
        std::vector<std::string> lines;
        {
            SqliteSettingsStore store(file, [&](const std::string& l) { lines.push_back(l); });
            store.setRetryInterval(std::chrono::milliseconds(0));
            for (const auto& [key, value] : playerValues()) store.setInt(key, value);
            if (chmod(file.c_str(), 0444) != 0 || chmod(dir.path().c_str(), 0555) != 0) return "chmod failed";
            for (int i = 1; i <= 10; ++i) store.setInt(keys::TotalKills, i);
            if (store.getInt(keys::TotalKills) != 10) return "the newest value is not readable";
            // Writes may land through the connection already open; either way none is lost.
            if (chmod(dir.path().c_str(), 0755) != 0 || chmod(file.c_str(), 0644) != 0) return "chmod back failed";
            store.flushPending();
            if (store.pendingWrites() != 0) return "still pending once writable";
        }
        Values expected = playerValues();
        expected[keys::TotalKills] = 10;
        CapturedLog log;
        if (reopened(file, log) != expected) return "the reopened store lacks values";
        return "";
    });
    if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace reliability
