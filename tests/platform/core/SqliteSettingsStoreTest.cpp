// The SQLite stored settings against real files in a temporary folder: values that survive a
// restart, a process killed mid-burst, broken files set aside, and writes the operating
// system refuses (kept in memory, logged once, retried until they land).
#include "platform/core/SqliteSettingsStore.h"
#include "support/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing::HasSubstr;
using ts::SqliteSettingsStore;

namespace {

using ts::test::TempFolder;

// Collects log lines in the order the store emits them, so a test can count and search them. The
// callback from fn() holds this object's address, so the object has to outlive the store it is
// handed to; the tests declare it first.
struct CapturedLog {
    std::vector<std::string> lines;
    SqliteSettingsStore::LogFn fn() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// check for existence where the difference matters.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates and rewrites in place, so an existing file keeps its inode. The stream closes on
// return, which puts the bytes in the file before a store opens it.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opens a new store on the file and copies out what it holds. The earlier store must be closed by
// then, because a second one on the same file throws StoreRefused. Pass a log to check what
// opening says; otherwise those lines are dropped.
std::map<std::string, int> reopened(const fs::path& file, CapturedLog* log = nullptr) {
    CapturedLog local;
    SqliteSettingsStore store(file, (log ? log : &local)->fn());
    auto all = store.all();
    return {all.begin(), all.end()};
}

// Finds the main files renamed to "<name>.broken-...". Their "-wal" and "-shm" companions are
// skipped, so a store set aside together with its journal counts once. The order is that of the
// directory iterator, which is unspecified.
std::vector<fs::path> setAsideFiles(const fs::path& folder, const std::string& name) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string n = e.path().filename().string();
        if (n.rfind(name + ".broken-", 0) == 0 && n.find("-wal") == std::string::npos &&
            n.find("-shm") == std::string::npos)
            found.push_back(e.path());
    }
    return found;
}

// Makes the kernel refuse every write to a regular file by this process (file-size limit 0),
// which holds for root too: the store's already-open files fail like a full or read-only
// disk would. SIGXFSZ is ignored so the write fails with EFBIG instead of ending the process.
class RefuseFileWrites {
public:
    RefuseFileWrites() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        // Only the soft limit drops to 0. The hard limit stays as it was, so lift() can raise the
        // soft one again without privileges. The limit covers the whole process, not just the
        // store.
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~RefuseFileWrites() { lift(); }
    bool active() const { return active_; }
    // Puts the limit back before the signal handler: the other way round, a write in between would
    // meet limit 0 with SIGXFSZ no longer ignored. Clearing active_ makes a second call, such as
    // the destructor's, do nothing.
    void lift() {
        if (!active_) return;
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
        active_ = false;
    }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = nullptr;
    bool active_ = false;
};

// Runs `body` in a child process; returns its failure text ("" when it passed).
std::string inChildProcess(const std::function<std::string()>& body) {
    // The pipe carries the failure text from child to parent, since a Google Test failure recorded
    // in the child would stay in the child's copy of memory.
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string result = body();
        if (!result.empty()) (void)!write(fds[1], result.data(), result.size());
        // _exit skips the exit handlers and stdio buffers inherited from the test program, which
        // would otherwise run or be flushed twice. Objects local to `body` are already destroyed
        // here, so stores opened in it have been closed.
        _exit(result.empty() ? 0 : 1);
    }
    // The parent has to drop its own write end first; while it is open, the read loop below would
    // never see end of file.
    close(fds[1]);
    std::string text;
    char buf[512];
    // Reads to end of file before waiting for the child. Waiting first could hang both sides if
    // the text filled the pipe.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, for instance an abort after an uncaught exception, has no exit
    // code, so it is reported apart from an ordinary failure, with whatever text it managed to
    // send.
    if (!WIFEXITED(status)) return "child process died: " + text;
    if (WEXITSTATUS(status) != 0 && text.empty()) return "child process failed";
    return text;
}

// Google Test builds a new fixture for each test, so no test sees another's files or log lines.
// `folder` must stay declared before `file`, whose initializer uses it.
class SqliteStoreTest : public testing::Test {
protected:
    TempFolder folder;
    fs::path file = folder.path() / "settings.db";
    CapturedLog log;
};

// ---- values ----

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    // Covers keys that differ only in case, both ends of the int range, an empty key, and quotes
    // and non-ASCII bytes that would break SQL built by pasting text. The map also sorts by byte,
    // \"COINS\" before \"Coins\" before \"coins\", which is the order expected from all() below.
    const std::map<std::string, int> cases = {
        {"Coins", 1250},        {"coins", -7},    {"COINS", 0},
        {"Min", INT_MIN},       {"Max", INT_MAX}, {"MinusOne", -1},
        {"weapon3", 1},         {"", 42},         {"it's \"quoted\" \xC3\xBC", 9},
        {"key with spaces", 3},
    };
    {
        SqliteSettingsStore store(file, log.fn());
        for (const auto& [key, value] : cases) store.setInt(key, value);
        // Case-sensitive: three keys, three values, each visible at once.
        EXPECT_EQ(store.getInt("Coins"), 1250);
        EXPECT_EQ(store.getInt("coins"), -7);
        EXPECT_TRUE(store.has("COINS"));
        // Nothing was flushed by hand, so a count of 0 means that each setInt had already written
        // its value through.
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    SqliteSettingsStore again(file, log.fn());
    auto all = again.all();
    EXPECT_EQ(all, (std::vector<std::pair<std::string, int>>(cases.begin(), cases.end())));  // ordered by key
    EXPECT_FALSE(again.has("Level"));
    // For a missing key getInt returns the fallback it is given, or 0 without one; has() is what
    // tells a missing key from a stored 0.
    EXPECT_EQ(again.getInt("Level", 5), 5);
    EXPECT_EQ(again.getInt("Level"), 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqliteStoreTest, OverwriteKeepsTheLatestValue) {
    {
        SqliteSettingsStore store(file, log.fn());
        // The run ends on 2 after a 3, so a store that kept the largest value, or ignored one it
        // had seen before, would fail.
        for (int v : {1, 2, 3, 2}) {
            store.setInt("Coins", v);
            EXPECT_EQ(store.getInt("Coins"), v);
        }
        store.setInt("Level", INT_MAX);
        store.setInt("Level", INT_MIN);
    }
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Coins", 2}, {"Level", INT_MIN}}));
}

TEST_F(SqliteStoreTest, ClearDeletesEveryRowDurably) {
    {
        SqliteSettingsStore store(file, log.fn());
        store.setInt("Coins", 10);
        store.setInt("Level", 2);
        store.clear();
        EXPECT_TRUE(store.all().empty());
        EXPECT_FALSE(store.has("Coins"));
        // A write after the clear has to survive it: the reopened store holds \"Sound\" alone,
        // with a value of 0 that must still count as a stored row.
        store.setInt("Sound", 0);
    }
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Sound", 0}}));
}

TEST_F(SqliteStoreTest, RowsThatAreNotIntegersAreReportedAndLeftAlone) {
    { SqliteSettingsStore(file, log.fn()).setInt("Coins", 5); }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // 1099511627776 is 2 to the power 40, a valid SQLite integer but too large for a 32-bit int.
    // 'abc' cannot be converted to a number, so SQLite keeps it as text.
    ASSERT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES('Big', 1099511627776), ('Text', 'abc')", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    {
        SqliteSettingsStore store(file, log.fn());
        EXPECT_EQ(store.all(), (std::vector<std::pair<std::string, int>>{{"Coins", 5}}));
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_THAT(log.lines[0], HasSubstr("\"Big\""));
        EXPECT_THAT(log.lines[1], HasSubstr("\"Text\""));
        // Values the game cannot use do not make the whole file count as broken: it stays in place
        // and \"Coins\" is still read from it.
        EXPECT_TRUE(setAsideFiles(folder.path(), "settings.db").empty());
        store.setInt("Big", 7);  // the game's own write replaces the foreign value
    }
    CapturedLog second;
    EXPECT_EQ(reopened(file, &second).at("Big"), 7);
    EXPECT_EQ(second.lines.size(), 1u);  // only "Text" is still foreign
}

// ---- a process killed in the middle of a burst of writes ----

TEST_F(SqliteStoreTest, KilledProcessKeepsEveryWriteThatReturned) {
    // The child would go on far past the kill; the cap only bounds a runaway.
    constexpr int kWrites = 20000, kKeys = 500, kKillAfter = 600;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        SqliteSettingsStore store(file, nullptr);
        for (int i = 0; i < kWrites; ++i) {
            // Keys repeat after 500 writes, so write 500 goes to \"k0\" again. By the kill after
            // 600 reports, \"k0\" to \"k99\" have been overwritten once, which covers both new
            // rows and replaced ones.
            store.setInt("k" + std::to_string(i % kKeys), i);
            // The number is sent only after setInt has returned, so whatever the parent reads is a
            // write the store has declared done. A write this small to a pipe is atomic, so the
            // parent gets whole integers.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
        _exit(0);
    }
    close(fds[1]);
    std::map<std::string, int> reported;  // the last value the child saw returned, per key
    int count = 0, i = 0;
    bool killed = false;
    // The loop does not stop at the kill. Reports already in the pipe are read until end of file,
    // so `count` can pass 600 and `reported` includes the last writes that returned.
    while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
        reported["k" + std::to_string(i % kKeys)] = i;
        if (++count == kKillAfter) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished its " << kWrites << " writes before the kill";
    ASSERT_LT(count, kWrites);

    CapturedLog openLog;
    auto stored = reopened(file, &openLog);
    // Opening after the kill has to recover without a word: an interrupted process is not a broken
    // store.
    EXPECT_TRUE(openLog.lines.empty()) << openLog.lines.front();
    for (const auto& [key, value] : reported) {
        ASSERT_TRUE(stored.count(key)) << key << " was reported written but is missing";
        // The write in flight at the kill may have landed too: never older than reported,
        // and always a value the child wrote to that key.
        EXPECT_GE(stored[key], value) << key;
        // The remainder ties a value to its key: \"k20\" may hold 20, 520 or 1020, but 521 would
        // belong to \"k21\".
        EXPECT_EQ(stored[key] % kKeys, value % kKeys) << key;
    }
}

// ---- broken stores of the game's own ----

struct BrokenCase {
    const char* name;
    // Builds the file at the given path before a store opens it. The empty-store test uses the
    // same struct for files that count as fresh rather than broken.
    std::function<void(const fs::path& file)> make;
};

// A store of 400 keys, closed cleanly: its schema on the first page, rows on the next ones.
void realStore(const fs::path& file) {
    { SqliteSettingsStore(file, nullptr).setInt("key-0", 0); }
    // The store made the table with its first write, so the file carries the game's own schema.
    // The other 399 rows go in through plain SQLite as one transaction, instead of one commit per
    // row.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql = "BEGIN;";
    for (int i = 1; i < 400; ++i)
        sql += "INSERT INTO settings VALUES('key-" + std::to_string(i) + "', " + std::to_string(i) + ");";
    ASSERT_EQ(sqlite3_exec(db, (sql + "COMMIT;").c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection moves the journal's content into the main file, so the functions
    // below, which edit only that file, damage the real rows.
    sqlite3_close(db);
}

// Overwrites bytes 4096 to 8191, the second page at a page size of 4096. The first page, with
// header and schema, stays intact, so the file can still be recognized as the game's and is set
// aside rather than refused.
void damagedPage(const fs::path& file) {
    realStore(file);
    std::string bytes = readFile(file);
    // More than three pages means the second one exists in full and has others after it, so the
    // loop stays within the string.
    ASSERT_GT(bytes.size(), 3u * 4096);
    for (std::size_t b = 4096; b < 2 * 4096; ++b) bytes[b] = '\xFF';  // the page after the schema
    writeFile(file, bytes);
}

// Keeps 4196 bytes: the whole first page and 100 bytes of the second. The schema can be read, but
// the rows behind it are gone.
void cutAfterTheSchema(const fs::path& file) {
    realStore(file);
    writeFile(file, readFile(file).substr(0, 4096 + 100));
}

// SQLite looks for its journal under the file's name plus \"-wal\". The bytes are written last,
// because building the store would otherwise meet them.
void damagedPageAndJournal(const fs::path& file) {
    damagedPage(file);
    writeFile(file.string() + "-wal", "not a journal either");
}

TEST_F(SqliteStoreTest, ADamagedStoreOfTheGamesOwnIsSetAsideAndAFreshStoreStarts) {
    const BrokenCase cases[] = {
        {"damaged page", damagedPage},
        {"cut short after its schema", cutAfterTheSchema},
        {"damaged page beside a garbage journal", damagedPageAndJournal},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so the count of files set aside starts at zero and
        // leftovers of one case cannot satisfy the next.
        TempFolder own;
        fs::path f = own.path() / "settings.db";
        c.make(f);
        // Both originals are read before the store opens, because opening moves them away. An
        // empty `originalWal` stands for a case without a journal.
        const std::string original = readFile(f);
        const std::string originalWal = fs::exists(f.string() + "-wal") ? readFile(f.string() + "-wal") : "";
        CapturedLog l;
        {
            SqliteSettingsStore store(f, l.fn());
            auto aside = setAsideFiles(own.path(), "settings.db");
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readFile(aside[0]), original);
            if (!originalWal.empty()) {
                EXPECT_EQ(readFile(aside[0].string() + "-wal"), originalWal);
            }
            ASSERT_EQ(l.lines.size(), 1u);
            EXPECT_EQ(l.lines[0].find('\n'), std::string::npos) << l.lines[0];
            // The space after the path matters. The set-aside name begins with the same path, so
            // without the space that name alone would satisfy the check and the original file
            // might go unnamed.
            EXPECT_THAT(l.lines[0], HasSubstr(f.string() + " "));
            EXPECT_THAT(l.lines[0], HasSubstr(aside[0].string()));
            EXPECT_TRUE(store.all().empty());
            store.setInt("Coins", 77);
            EXPECT_EQ(store.pendingWrites(), 0u);
        }
        CapturedLog l2;
        // A second opening finds the fresh store in order and logs nothing, so the damage is
        // reported once and not at every start.
        EXPECT_EQ(reopened(f, &l2), (std::map<std::string, int>{{"Coins", 77}}));
        EXPECT_TRUE(l2.lines.empty());
    }
}

TEST_F(SqliteStoreTest, SettingAsideNeverOverwritesAnEarlierBrokenFile) {
    damagedPage(file);
    const std::string first = readFile(file);
    { SqliteSettingsStore store(file, log.fn()); }
    // Removes the fresh store that replaced the first broken file, so the second broken file is
    // built from nothing at the same path.
    fs::remove(file);
    cutAfterTheSchema(file);
    const std::string second = readFile(file);
    // The two files must differ in content, or the comparison at the end could not tell two kept
    // files from one kept twice.
    ASSERT_NE(first, second);
    { SqliteSettingsStore store(file, log.fn()); }
    auto aside = setAsideFiles(folder.path(), "settings.db");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
    EXPECT_THAT(contents, testing::UnorderedElementsAre(first, second));
}

// ---- paths that are not the game's store ----

struct Snapshot {
    bool exists = false;
    std::string bytes;
    struct stat st {};
};

// What a path is and holds: its bytes (for a file), its inode and modification time.
Snapshot snapshot(const fs::path& p) {
    Snapshot s;
    s.exists = ::stat(p.c_str(), &s.st) == 0;
    // Only regular files are read. Opening a FIFO for reading would block until a writer came, and
    // a folder, socket or device has no fixed bytes to compare.
    if (s.exists && S_ISREG(s.st.st_mode)) s.bytes = readFile(p);
    return s;
}

// The inode shows a replacement even if the bytes are equal, and the nanoseconds show a rewrite
// within the same second. For a folder, the modification time also changes when an entry is added
// or removed. Access time is left out, since looking at the file is allowed.
void expectUnchanged(const Snapshot& before, const fs::path& p) {
    Snapshot after = snapshot(p);
    ASSERT_TRUE(after.exists) << p;
    EXPECT_EQ(after.st.st_ino, before.st.st_ino) << p << " was replaced";
    EXPECT_EQ(after.st.st_mode, before.st.st_mode) << p;
    EXPECT_EQ(after.st.st_mtim.tv_sec, before.st.st_mtim.tv_sec) << p;
    EXPECT_EQ(after.st.st_mtim.tv_nsec, before.st.st_mtim.tv_nsec) << p;
    EXPECT_EQ(after.bytes, before.bytes) << p;
}

// Sorted, because directory order is unspecified and two listings are compared with each other.
// Only names directly in the folder are listed, which is where a journal or lock file would
// appear.
std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs the statements on a connection of its own, creating the file if it is missing, and closes
// it so that the store under test finds no other user.
void sqliteFile(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

struct ForeignCase {
    const char* name;
    std::function<void(const fs::path& path)> make;
    const char* reason;  // part of the message
};

// Unlike a damaged store of the game's own, which is moved away and replaced, anything not
// recognized as the game's makes the constructor throw and stays untouched, down to its inode and
// modification time.
TEST_F(SqliteStoreTest, APathThatIsNotTheGamesStoreIsRefusedAndLeftAsItWas) {
    const ForeignCase cases[] = {
        {"a folder",
         [](const fs::path& p) {
             fs::create_directories(p / "inside");
             writeFile(p / "inside/notes", "x");
         },
         "it is a folder"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "it is a FIFO"},
        {"a socket",
         [](const fs::path& p) {
             int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un addr{};
             addr.sun_family = AF_UNIX;
             // A socket address has a small fixed buffer for its path. The strict comparison
             // leaves room for the terminating zero that strcpy adds, so a long temporary path
             // fails the case instead of overrunning the buffer.
             ASSERT_LT(p.string().size(), sizeof addr.sun_path);
             std::strcpy(addr.sun_path, p.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
             // Closing the descriptor does not remove the socket's name from the folder, so the
             // path is still a socket when the store looks at it.
             close(fd);
         },
         "it is a socket"},
        {"a text file", [](const fs::path& p) { writeFile(p, "Coins=100\nLevel=3\n"); },
         "it is not an SQLite database"},
        {"garbage beside a garbage journal",
         [](const fs::path& p) {
             std::string bytes;
             // A fixed formula gives the same bytes on every run. The first is 13, not the 'S' of
             // an SQLite header, so the file fails at the header check whatever follows.
             for (int i = 0; i < 10000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
             writeFile(p, bytes);
             writeFile(p.string() + "-wal", "not a journal either");
         },
         "it is not an SQLite database"},
        {"an SQLite header cut short",
         [](const fs::path& p) { writeFile(p, std::string("SQLite format 3\0", 16) + "abc"); },
         "too short to hold a table"},
        {"an SQLite header, then noise",
         [](const fs::path& p) {
             // The length is passed explicitly because the header's sixteenth byte is a zero,
             // which a string built from the bare literal would drop.
             std::string bytes = std::string("SQLite format 3\0", 16);
             for (int i = 0; i < 8000; ++i) bytes += static_cast<char>((i * 31 + 7) % 253);
             writeFile(p, bytes);
         },
         "its tables cannot be read"},
        {"another program's database",
         [](const fs::path& p) { sqliteFile(p, "CREATE TABLE notes(text); INSERT INTO notes VALUES('keep me');"); },
         "another program's SQLite database (tables: notes)"},
        {"a table of the game's name with other columns",
         [](const fs::path& p) {
             sqliteFile(p, "CREATE TABLE settings(name TEXT, colour TEXT); INSERT INTO settings VALUES('a', 'red');");
         },
         "its table \"settings\" is not the game's"},
        {"a database another program marked, without tables",
         [](const fs::path& p) { sqliteFile(p, "PRAGMA application_id = 1234; PRAGMA user_version = 7;"); },
         "its header is marked"},
    };
    for (const ForeignCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        fs::path p = own.path() / "settings.db";
        c.make(p);
        const Snapshot before = snapshot(p);
        const std::vector<std::string> names = listing(own.path());
        try {
            SqliteSettingsStore store(p, log.fn());
            ADD_FAILURE() << "the store opened";
        } catch (const ts::StoreRefused& e) {
            // StoreRefused covers two situations, and inUse() separates them: false here, where
            // the path holds something else, and true when another running copy has the store
            // open.
            EXPECT_FALSE(e.inUse());
            EXPECT_EQ(e.file(), p);
            EXPECT_THAT(e.reason(), HasSubstr(c.reason));
            EXPECT_THAT(std::string(e.what()), HasSubstr(p.string()));
            EXPECT_THAT(std::string(e.what()), HasSubstr("left as it was"));
        }
        expectUnchanged(before, p);
        // Nothing beside it either: no journal, no lock file, nothing set aside.
        EXPECT_EQ(listing(own.path()), names);
        if (fs::is_directory(p)) {
            EXPECT_EQ(readFile(p / "inside/notes"), "x");
        }
    }
    // A refusal is reported through the exception alone; the log stays empty over all the cases.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqliteStoreTest, ADeviceIsRefusedWithoutAJournalBesideIt) {
    const fs::path device = "/dev/null";
    const Snapshot before = snapshot(device);
    EXPECT_THROW(SqliteSettingsStore(device, log.fn()), ts::StoreRefused);
    expectUnchanged(before, device);
    // Companion files are named by adding a suffix to the path, so for this path they would land
    // in /dev.
    for (const char* beside : {"/dev/null-journal", "/dev/null-wal", "/dev/null.lock"})
        EXPECT_FALSE(fs::exists(beside)) << beside;
}

// Permission bits do not bind root, so as root the check runs in a child process that has
// become "nobody" (returns "skip: ..." when that cannot be done).
constexpr uid_t kNobody = 65534;

std::string asNobody(const fs::path& folder, const std::function<std::string()>& body) {
    // The folder is handed over here, before the fork, while the process is still root; after
    // dropping root the child could no longer do it. Without root nothing is handed over and
    // `body` runs as the current user.
    if (geteuid() == 0 && chown(folder.c_str(), kNobody, kNobody) != 0) return "skip: cannot hand the folder over";
    return inChildProcess([&]() -> std::string {
        // The group has to go first, since a process that has given up root may no longer change
        // its group. This happens in the child only, so the test program keeps its rights.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "skip: cannot drop root";
        return body();
    });
}

TEST_F(SqliteStoreTest, AFileTheGameMayNotReadIsRefusedAndLeftAsItWas) {
    std::string failure = asNobody(folder.path(), [&]() -> std::string {
        { SqliteSettingsStore(file, nullptr).setInt("Coins", 5); }
        // Removing the lock file left by the first store lets the listing below show whether the
        // refused opening makes a new one.
        fs::remove(file.string() + ".lock");
        // Mode 0200 lets the owner write but not read, so only the attempt to read can fail.
        if (chmod(file.c_str(), 0200) != 0) return "chmod failed";
        const Snapshot before = snapshot(file);
        const std::vector<std::string> names = listing(folder.path());
        try {
            SqliteSettingsStore store(file, nullptr);
            return "the store opened";
        } catch (const ts::StoreRefused& e) {
            if (e.reason().find("it cannot be read (Permission denied)") == std::string::npos)
                return "reason: " + e.reason();
        }
        Snapshot after = snapshot(file);
        if (after.st.st_ino != before.st.st_ino || after.st.st_mtim.tv_nsec != before.st.st_mtim.tv_nsec ||
            after.st.st_mode != before.st.st_mode)
            return "the file was changed";
        if (listing(folder.path()) != names) return "something was made beside it";
        return "";
    });
    // The \"skip: \" prefix keeps a machine that cannot run the check apart from a check that
    // failed, as both come back as text.
    if (failure.rfind("skip: ", 0) == 0) GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

TEST_F(SqliteStoreTest, AnEmptyFileOrDatabaseIsAFreshStore) {
    const BrokenCase cases[] = {
        {"an empty file", [](const fs::path& p) { writeFile(p, ""); }},
        // What a first start stopped between the journal mode and the table leaves.
        {"a database without tables", [](const fs::path& p) { sqliteFile(p, "PRAGMA journal_mode=WAL; VACUUM;"); }},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        fs::path p = own.path() / "settings.db";
        c.make(p);
        CapturedLog l;
        {
            SqliteSettingsStore store(p, l.fn());
            store.setInt("Coins", 3);
        }
        // The same log serves the first opening and this one, so the next check covers both:
        // neither may mention the empty file.
        EXPECT_EQ(reopened(p, &l), (std::map<std::string, int>{{"Coins", 3}}));
        EXPECT_TRUE(l.lines.empty()) << l.lines.front();
        EXPECT_TRUE(setAsideFiles(own.path(), "settings.db").empty());
    }
}

// ---- one running game per store ----

TEST_F(SqliteStoreTest, ASecondStoreOnTheSameFileIsRefusedWhileTheFirstIsOpen) {
    // Held by pointer so that the test can close it with reset() at a chosen moment, before the
    // file is reopened.
    auto first = std::make_unique<SqliteSettingsStore>(file, log.fn());
    first->setInt("Coins", 40);
    // Tried twice, because a refused opening that disturbed the first store's lock on its way out
    // would let the next attempt in.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            SqliteSettingsStore second(file, log.fn());
            ADD_FAILURE() << "a second store opened on " << file;
        } catch (const ts::StoreRefused& e) {
            EXPECT_TRUE(e.inUse());
            EXPECT_THAT(std::string(e.what()), HasSubstr(file.string()));
            EXPECT_THAT(e.reason(), HasSubstr("another running copy of the game uses it (process " +
                                              std::to_string(getpid()) + ")"));
        }
    }
    // The first one goes on as if nothing happened.
    first->setInt("Coins", 41);
    EXPECT_EQ(first->pendingWrites(), 0u);
    first.reset();
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Coins", 41}}));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqliteStoreTest, ALockLeftByAKilledProcessDoesNotBlockTheNext) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        SqliteSettingsStore store(file, nullptr);
        store.setInt("Level", 9);
        char ready = 1;
        (void)!write(fds[1], &ready, 1);
        // Keeps the store open until the signal arrives. SIGKILL runs no destructors, so the store
        // never gets to release anything itself.
        pause();
        _exit(0);
    }
    close(fds[1]);
    char ready = 0;
    // The byte is sent after the store is open and has written, so the refusal expected next does
    // not depend on timing.
    ASSERT_EQ(read(fds[0], &ready, 1), 1);
    close(fds[0]);
    EXPECT_THROW(SqliteSettingsStore(file, log.fn()), ts::StoreRefused);
    kill(pid, SIGKILL);
    // Waiting makes sure that the process is gone and its descriptors are closed before the store
    // is opened again.
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(reopened(file, &log), (std::map<std::string, int>{{"Level", 9}}));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqliteStoreTest, TwoProcessesStartingTogetherOnAMissingStoreNeverSetEachOtherAside) {
    for (int trial = 0; trial < 15; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        TempFolder own;
        fs::path f = own.path() / "settings.db";
        // A starting gate: both children block reading it, and closing the last write end releases
        // them at once. For that, each child must close its own copy of go[1].
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        pid_t kids[2];
        for (int k = 0; k < 2; ++k) {
            kids[k] = fork();
            if (kids[k] == 0) {
                close(go[1]);
                char c;
                (void)!read(go[0], &c, 1);  // both start when the pipe closes
                try {
                    std::vector<std::string> said;
                    SqliteSettingsStore store(f, [&](const std::string& l) { said.push_back(l); });
                    store.setInt("copy" + std::to_string(k), 1);
                    // Holds the store open for 50 milliseconds, so that the other process is
                    // likely to meet it in use.
                    usleep(50000);
                    // Exit codes: 0 opened silently, 3 found the store in use, 4 opened but logged
                    // something, 5 was refused for another reason. _exit skips the store's
                    // destructor, so the value must already have been written by setInt.
                    _exit(said.empty() ? 0 : 4);
                } catch (const ts::StoreRefused& e) {
                    _exit(e.inUse() ? 3 : 5);
                }
            }
        }
        close(go[0]);
        close(go[1]);
        int opened = 0;
        for (pid_t kid : kids) {
            int status = 0;
            waitpid(kid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            int code = WEXITSTATUS(status);
            EXPECT_TRUE(code == 0 || code == 3) << "exit " << code;
            opened += code == 0 ? 1 : 0;
        }
        // Both may succeed if one process ends before the other opens, so the count is one or two,
        // but it can never be none.
        EXPECT_GE(opened, 1);
        EXPECT_TRUE(setAsideFiles(own.path(), "settings.db").empty());
        CapturedLog l;
        // Each process that opened the store wrote a key of its own, \"copy0\" or \"copy1\", so
        // the number of rows must equal the number of successful openings. A lost write or a
        // replaced file would leave fewer.
        EXPECT_EQ(reopened(f, &l).size(), static_cast<std::size_t>(opened));
        EXPECT_TRUE(l.lines.empty()) << l.lines.front();
    }
}

// ---- a store deleted or replaced while the game runs ----

struct GoneCase {
    const char* name;
    // Runs while the store is open, acting on the path behind its back.
    std::function<void(const fs::path& file)> remove;
    const char* said;
};

TEST_F(SqliteStoreTest, AStoreDeletedOrReplacedWhileRunningIsWrittenAfreshWithOneLine) {
    const GoneCase cases[] = {
        {"the file deleted", [](const fs::path& f) { fs::remove(f); }, " was deleted while the game was running"},
        {"the file and its journal deleted",
         [](const fs::path& f) {
             fs::remove(f);
             fs::remove(f.string() + "-wal");
             fs::remove(f.string() + "-shm");
         },
         " was deleted while the game was running"},
        {"its folder deleted", [](const fs::path& f) { fs::remove_all(f.parent_path()); },
         " was deleted while the game was running"},
        {"another store moved over it",
         [](const fs::path& f) {
             fs::path other = f.parent_path() / "other.db";
             sqliteFile(other,
                        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID;"
                        "INSERT INTO settings VALUES('Music', 0);");
             fs::rename(other, f);
         },
         " was replaced by another file while the game was running"},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder own;
        // The store sits one folder deeper than in other tests, so a case can delete its parent
        // folder without taking the temporary folder itself.
        fs::path f = own.path() / "data" / "settings.db";
        CapturedLog l;
        {
            SqliteSettingsStore store(f, l.fn());
            store.setRetryInterval(std::chrono::milliseconds(0));
            store.setInt("Coins", 500);
            store.setInt("Level", 4);
            c.remove(f);
            store.flushPending();  // a frame with nothing to write still looks
            ASSERT_EQ(l.lines.size(), 1u);
            // The whole line is compared. The 2 counts all values the store holds, \"Coins\" and
            // \"Level\", although neither was pending: a new file needs everything, not just the
            // latest change.
            EXPECT_EQ(l.lines[0], "Stored settings: " + f.string() + c.said + "; writing its 2 value(s) afresh");
            EXPECT_EQ(store.pendingWrites(), 0u);
            EXPECT_EQ(store.readBack("Coins"), 500);
            store.setInt("Coins", 550);
            // The lock is held again on what is there now.
            EXPECT_THROW(SqliteSettingsStore(f, nullptr), ts::StoreRefused);
        }
        std::map<std::string, int> expected = {{"Coins", 550}, {"Level", 4}};
        // A replacement that is itself a valid store of the game's is written into, not emptied,
        // so its \"Music\" row remains beside the values from memory.
        if (std::string(c.name) == "another store moved over it") expected["Music"] = 0;
        EXPECT_EQ(reopened(f, &l), expected);
        EXPECT_EQ(l.lines.size(), 1u);
    }
}

TEST_F(SqliteStoreTest, AStoreMovedAwayWhileRunningTakesEveryCommitAlongAndAFreshOneStarts) {
    const fs::path moved = folder.path() / "backup.db";
    {
        SqliteSettingsStore store(file, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));
        for (int i = 1; i <= 30; ++i) store.setInt("TotalKills", i);  // in the journal, not yet in the file
        // Renames the main file only, so the journal stays behind under the old name. The setInt
        // that follows has to notice this, complete the moved file and start a new one.
        fs::rename(file, moved);
        store.setInt("Coins", 10);
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    ASSERT_EQ(log.lines.size(), 1u);
    // The message says deleted, not replaced, because nothing is at the old path any more.
    EXPECT_THAT(log.lines[0], HasSubstr(" was deleted while the game was running"));
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Coins", 10}, {"TotalKills", 30}}));
    // The file taken away is whole on its own: what its journal held went into it.
    EXPECT_EQ(reopened(moved), (std::map<std::string, int>{{"TotalKills", 30}}));
}

TEST_F(SqliteStoreTest, AStoreReplacedByAFileThatIsNotTheGamesIsNotWrittenInto) {
    {
        SqliteSettingsStore store(file, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));
        store.setInt("Coins", 500);
        fs::remove(file);
        writeFile(file, "someone's notes");
        // Taken after the replacement, so it describes the foreign file that has to stay as it is
        // through two attempts to save.
        const Snapshot before = snapshot(file);
        store.setInt("Coins", 600);
        store.flushPending();
        EXPECT_EQ(store.getInt("Coins"), 600);
        EXPECT_EQ(store.pendingWrites(), 1u);
        EXPECT_THAT(store.saveProblem(), HasSubstr("no longer the game's store"));
        EXPECT_THAT(store.saveProblem(), HasSubstr(file.string()));
        EXPECT_EQ(store.unsavedChanges(), "Coins=600");
        // getInt answers 600 from memory, while readBack reports what is in the store on disk, and
        // there is none to read.
        EXPECT_EQ(store.readBack("Coins"), std::nullopt);
        expectUnchanged(before, file);
    }
    // Checked again after closing, because the close makes a last attempt to save and that must
    // leave the notes alone too.
    EXPECT_EQ(readFile(file), "someone's notes");
    ASSERT_GE(log.lines.size(), 3u);
    EXPECT_THAT(log.lines.back(), HasSubstr("could not save 1 change(s)"));
    EXPECT_THAT(log.lines.back(), HasSubstr("Coins=600"));
}

// ---- writes the disk refuses ----

TEST_F(SqliteStoreTest, RefusedWritesStayReadableAreLoggedOnceAndLandWhenTheDiskRecovers) {
    {
        SqliteSettingsStore store(file, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));  // retry on every chance
        store.setInt("Level", 3);
        {
            RefuseFileWrites refuse;
            // Without this check a limit that failed to apply would let the writes land, and the
            // test would fail later for a confusing reason.
            ASSERT_TRUE(refuse.active());
            for (int i = 1; i <= 50; ++i) {
                store.setInt("Coins", i * 10);
                store.setInt("TotalKills", i);
                store.flushPending();
            }
            EXPECT_EQ(store.getInt("Coins"), 500);
            EXPECT_EQ(store.getInt("TotalKills"), 50);
            // A hundred refused writes leave two pending entries, because only the latest value
            // per key is kept: \"Coins\" at 50 times 10 and \"TotalKills\" at 50.
            EXPECT_EQ(store.pendingWrites(), 2u);
            // One line for the whole run of refusals, not one per attempt.
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_THAT(log.lines[0], HasSubstr("cannot write " + file.string()));
            EXPECT_THAT(log.lines[0], HasSubstr("("));  // with the reason
            // Said in plain words while it lasts; the disk still holds only what landed.
            EXPECT_THAT(store.saveProblem(), testing::EndsWith(" (" + file.string() + ")"));
            EXPECT_EQ(store.unsavedChanges(), "Coins=500, TotalKills=50");
            // \"Level\" was written before the refusal began, so it can be read back from disk,
            // while \"Coins\" below never reached it.
            EXPECT_EQ(store.readBack("Level"), 3);
            EXPECT_EQ(store.readBack("Coins"), std::nullopt);
            EXPECT_FALSE(store.saveNow());
        }
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_THAT(log.lines[1], HasSubstr("writable again"));
        EXPECT_EQ(store.saveProblem(), "");
        EXPECT_EQ(store.unsavedChanges(), "");
        EXPECT_EQ(store.readBack("Coins"), 500);
        // Back to writing through.
        store.setInt("Music", 0);
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    EXPECT_EQ(reopened(file),
              (std::map<std::string, int>{{"Coins", 500}, {"Level", 3}, {"Music", 0}, {"TotalKills", 50}}));
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SqliteStoreTest, RetriesAreSpacedOutAndTheLastAttemptIsAtClose) {
    {
        SqliteSettingsStore store(file, log.fn());  // default spacing of a second
        {
            RefuseFileWrites refuse;
            ASSERT_TRUE(refuse.active());
            // This write is refused, which starts the wait of one second before the next attempt.
            store.setInt("Coins", 5);
        }
        // The disk is fine again, but the retry is not due yet: frames do not hammer it.
        for (int frame = 0; frame < 20; ++frame) store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 1u);
    }
    // Closing makes its attempt whether or not the retry is due, so the value is on disk although
    // no frame wrote it.
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Coins", 5}}));
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], HasSubstr("writable again"));
}

TEST_F(SqliteStoreTest, ClearWhileRefusedReachesTheDiskBeforeLaterWrites) {
    {
        SqliteSettingsStore store(file, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));
        store.setInt("Coins", 10);
        store.setInt("Level", 2);
        {
            RefuseFileWrites refuse;
            store.setInt("Coins", 11);
            store.clear();
            store.setInt("Sound", 0);
            // The refused \"Coins\" = 11 no longer counts, since the clear makes it pointless.
            EXPECT_EQ(store.pendingWrites(), 2u);  // the clear and "Sound"
        }
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    // \"Sound\" alone proves the order. Had the clear run last, it would have deleted \"Sound\";
    // had it been lost, \"Coins\" and \"Level\" would still be there.
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Sound", 0}}));
}

TEST_F(SqliteStoreTest, UncreatableFileRunsOnMemoryAndPersistsOnceItCan) {
    // A plain file where the folder should be: no one, root included, can create the store.
    fs::path blocker = folder.path() / "data";
    writeFile(blocker, "x");
    fs::path inside = blocker / "treadstorm" / "settings.db";
    {
        SqliteSettingsStore store(inside, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));
        // The constructor does not throw here: a store that cannot be created yet still works from
        // memory and says so once.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr(inside.string()));
        EXPECT_THAT(log.lines[0], HasSubstr("memory only"));
        EXPECT_EQ(store.saveProblem(), "its folder is missing and cannot be made (" + inside.string() + ")");
        for (int i = 0; i < 10; ++i) store.setInt("Coins", i);
        store.setInt("weapon0", 1);
        store.flushPending();
        EXPECT_EQ(store.getInt("Coins"), 9);
        EXPECT_EQ(store.pendingWrites(), 2u);
        EXPECT_EQ(log.lines.size(), 1u);

        // With the plain file gone, the next flush can make both missing folders and the store,
        // without the store object being opened anew.
        fs::remove(blocker);
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_THAT(log.lines[1], HasSubstr("writable again"));
    }
    EXPECT_EQ(reopened(inside), (std::map<std::string, int>{{"Coins", 9}, {"weapon0", 1}}));
}

TEST_F(SqliteStoreTest, ChangesThatNeverLandAreNamedAtClose) {
    fs::path blocker = folder.path() / "data";
    writeFile(blocker, "x");
    {
        SqliteSettingsStore store(blocker / "settings.db", log.fn());
        store.setInt("Coins", 5);
        store.setInt("Level", 2);
    }
    // The first line comes from opening without a file, the second from closing with changes left.
    // That one gives each key with its value, so they can be restored by hand.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], HasSubstr("could not save 2 change(s)"));
    EXPECT_THAT(log.lines[1], HasSubstr("Coins=5, Level=2"));
}

// A store file and folder that are read-only when the game starts. Permission bits do not
// bind root, so as root the check runs in a child process that has become "nobody".
TEST_F(SqliteStoreTest, ReadOnlyFileAndFolderAtStartKeepTheGameRunning) {
    constexpr uid_t kNobody = 65534;
    if (geteuid() == 0 && chown(folder.path().c_str(), kNobody, kNobody) != 0)
        GTEST_SKIP() << "cannot hand the folder over";
    // The body returns text instead of using EXPECT macros because it runs in the child process;
    // an empty string means it passed.
    std::string failure = inChildProcess([&]() -> std::string {
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "cannot drop root";
        std::vector<std::string> lines;
        auto capture = [&](const std::string& l) { lines.push_back(l); };
        {
            SqliteSettingsStore store(file, capture);
            store.setInt("Coins", 120);
            store.setInt("Level", 3);
        }
        // Mode 0555 on the folder also prevents new files beside the store, such as a journal. The
        // first store is closed by now, so the next one starts from read-only files.
        if (chmod(file.c_str(), 0444) != 0 || chmod(folder.path().c_str(), 0555) != 0) return "chmod failed";
        {
            SqliteSettingsStore store(file, capture);
            store.setRetryInterval(std::chrono::milliseconds(0));
            // Opening a read-only store is not a failure in itself; the log line is due only when
            // the first write is refused.
            if (!lines.empty()) return "opening read-only logged: " + lines[0];
            if (store.getInt("Coins") != 120 || store.getInt("Level") != 3) return "stored values not read";
            for (int i = 0; i < 20; ++i) {
                store.setInt("Coins", 200 + i);
                store.flushPending();
            }
            // The last of the 20 rounds writes 200 + 19 = 219, and only that value stays pending.
            if (store.getInt("Coins") != 219) return "the new value is not readable";
            if (store.pendingWrites() != 1)
                return "expected one pending key, got " + std::to_string(store.pendingWrites());
            if (lines.size() != 1 || lines[0].find("cannot write") == std::string::npos)
                return "expected one failure line, got " + std::to_string(lines.size());
            // The same store object has to recover once the permissions are back, without being
            // reopened.
            if (chmod(folder.path().c_str(), 0755) != 0 || chmod(file.c_str(), 0644) != 0) return "chmod back failed";
            store.flushPending();
            if (store.pendingWrites() != 0) return "still pending after the file became writable";
            if (lines.size() != 2 || lines[1].find("writable again") == std::string::npos) return "no recovery line";
        }
        SqliteSettingsStore again(file, capture);
        if (again.getInt("Coins") != 219 || again.getInt("Level") != 3) return "reopened store lacks the values";
        return "";
    });
    if (failure == "cannot drop root") GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

}  // namespace
