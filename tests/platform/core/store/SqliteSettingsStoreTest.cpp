// The SQLite stored settings against real files in a temporary folder: values that survive a
// restart, a process killed mid-burst, broken files set aside, and writes the operating
// system refuses (kept in memory, logged once, retried until they land).
#include "platform/core/SqliteSettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ts::SqliteSettingsStore;
using testing::HasSubstr;

namespace {

// Gives each instance its own folder and deletes it with everything inside on destruction, so
// tests do not see each other's files.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the X's in place, which is why it gets the string's own mutable buffer.
        std::string templ = testing::TempDir() + "ts-store-XXXXXX";
        char* made = mkdtemp(templ.data());
        if (!made) throw std::runtime_error("mkdtemp failed");
        path = made;
    }
    ~TempFolder() {
        std::error_code ec;
        // A test may end with the folder still read-only, and its entries could not be deleted
        // then, so the owner's rights come back first. Errors go to `ec` because a destructor must
        // not throw.
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
};

// Collects log lines for the assertions. The callback holds `this`, so the object must stay in
// place and outlive every store given its fn(); stores also log while closing.
struct CapturedLog {
    std::vector<std::string> lines;
    SqliteSettingsStore::LogFn fn() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// Returns the raw bytes; a file that cannot be opened yields an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Reads the settings back through a new store, as a restarted game would, and closes it on return.
// `local` is declared before the store so that it is destroyed after it and can still take lines
// logged at close.
std::map<std::string, int> reopened(const fs::path& file, CapturedLog* log = nullptr) {
    CapturedLog local;
    SqliteSettingsStore store(file, (log ? log : &local)->fn());
    auto all = store.all();
    return {all.begin(), all.end()};
}

// Finds what the store moved out of the way. rfind(..., 0) == 0 is a "starts with" test, and the
// -wal and -shm companions are skipped so that each broken store counts once. Directory order is
// unspecified, so callers must not rely on the order of the result.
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
    // The signal is ignored before the limit drops, so no write can meet the limit while SIGXFSZ
    // would still end the process. The limit covers the whole process: any other regular file
    // written in the meantime is refused too.
    RefuseFileWrites() {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = old_;
        // Only the soft limit changes. Lowering the hard one as well would keep an unprivileged
        // process from raising it again in lift().
        none.rlim_cur = 0;
        active_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~RefuseFileWrites() { lift(); }
    bool active() const { return active_; }
    // Undoes the constructor in reverse order, limit first and signal second. Clearing `active_`
    // makes a second call do nothing, so the destructor can follow an explicit lift().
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
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
        // The child only writes and the parent only reads, so each closes the end it does not use.
        close(fds[0]);
        std::string result = body();
        if (!result.empty()) (void)!write(fds[1], result.data(), result.size());
        // _exit skips destructors and exit handlers. A normal exit path could let the child's copy
        // of the fixture delete the folder the parent is still using.
        _exit(result.empty() ? 0 : 1);
    }
    // While the parent holds a write end open, read() would never report end of file and the loop
    // below would hang.
    close(fds[1]);
    std::string text;
    char buf[512];
    // The pipe is drained before waitpid; the other way round, a child with a message larger than
    // the pipe's buffer would block while the parent waited for it.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A crash or a signal is a failure even if no text arrived, so it gets a message of its own.
    if (!WIFEXITED(status)) return "child process died: " + text;
    if (WEXITSTATUS(status) != 0 && text.empty()) return "child process failed";
    return text;
}

// Each test gets a new fixture and so an empty folder. `folder` must stay declared before `file`,
// whose initializer uses it. Stores are locals of the test bodies, so they close before `log` and
// the folder go away.
class SqliteStoreTest : public testing::Test {
protected:
    TempFolder folder;
    fs::path file = folder.path / "settings.db";
    CapturedLog log;
};

// ---- values ----

TEST_F(SqliteStoreTest, ValuesSurviveClosingAndReopening) {
    // The keys cover names that differ only in case, the empty key, quotes and non-ASCII bytes;
    // the values cover both ends of int, zero and negatives.
    const std::map<std::string, int> cases = {
        {"Coins", 1250},         {"coins", -7},         {"COINS", 0},
        {"Min", INT_MIN},        {"Max", INT_MAX},      {"MinusOne", -1},
        {"weapon3", 1},          {"", 42},              {"it's \"quoted\" \xC3\xBC", 9},
        {"key with spaces", 3},
    };
    {
        SqliteSettingsStore store(file, log.fn());
        for (const auto& [key, value] : cases) store.setInt(key, value);
        // Case-sensitive: three keys, three values, each visible at once.
        EXPECT_EQ(store.getInt("Coins"), 1250);
        EXPECT_EQ(store.getInt("coins"), -7);
        EXPECT_TRUE(store.has("COINS"));
        // Nothing is pending, so the values are already in the file before the store closes.
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    SqliteSettingsStore again(file, log.fn());
    auto all = again.all();
    // The map sorts by bytes, so this also pins the order of all(): the empty key first, then
    // "COINS" before "Coins".
    EXPECT_EQ(all, (std::vector<std::pair<std::string, int>>(cases.begin(), cases.end())));  // ordered by key
    EXPECT_FALSE(again.has("Level"));
    EXPECT_EQ(again.getInt("Level", 5), 5);
    // Without a fallback argument a missing key reads as 0, so only has() can tell it from a
    // stored 0.
    EXPECT_EQ(again.getInt("Level"), 0);
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST_F(SqliteStoreTest, OverwriteKeepsTheLatestValue) {
    {
        SqliteSettingsStore store(file, log.fn());
        // The last value, 2, is neither the highest nor new, so keeping the maximum or skipping
        // values seen before would fail here.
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
        // Written after the clear, this row must survive it, while the two before it must not come
        // back on reopening.
        store.setInt("Sound", 0);
    }
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Sound", 0}}));
}

TEST_F(SqliteStoreTest, RowsThatAreNotIntegersAreReportedAndLeftAlone) {
    { SqliteSettingsStore(file, log.fn()).setInt("Coins", 5); }
    // The rows go in through a plain SQLite connection, since setInt cannot produce them. The
    // store above was a temporary and has already closed.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // 1099511627776 is 2^40, a valid SQLite integer that does not fit an int; 'abc' is not a
    // number at all.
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
        // Single unusable rows do not make the file broken, so it must stay in place with "Coins"
        // still readable.
        EXPECT_TRUE(setAsideFiles(folder.path, "settings.db").empty());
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
            // The value decides its key: 7, 507 and 1007 all go to "k7". The parent relies on this
            // to work out keys from bare numbers.
            store.setInt("k" + std::to_string(i % kKeys), i);
            // The number is sent only after setInt has returned, so whatever the parent reads is a
            // write the store had finished.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(2);
        }
        _exit(0);
    }
    // Without this the read loop would not see end of file once the child is gone.
    close(fds[1]);
    std::map<std::string, int> reported;  // the last value the child saw returned, per key
    int count = 0, i = 0;
    bool killed = false;
    // The loop goes on after the kill, to collect the numbers already in the pipe; those writes
    // had returned too and must be checked.
    while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
        reported["k" + std::to_string(i % kKeys)] = i;
        // Equality makes the kill happen once. At 600 reports the 500 keys have been filled and k0
        // to k99 written a second time, so overwrites are covered as well as inserts.
        if (++count == kKillAfter) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    close(fds[0]);
    int status = 0;
    // The child must be gone before the file is reopened, or the parent could meet a store still
    // in use.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished its " << kWrites << " writes before the kill";
    ASSERT_LT(count, kWrites);

    CapturedLog openLog;
    auto stored = reopened(file, &openLog);
    // The leftovers of a killed process are an ordinary start: no complaint, and nothing reported
    // as broken.
    EXPECT_TRUE(openLog.lines.empty()) << openLog.lines.front();
    for (const auto& [key, value] : reported) {
        ASSERT_TRUE(stored.count(key)) << key << " was reported written but is missing";
        // The write in flight at the kill may have landed too: never older than reported,
        // and always a value the child wrote to that key.
        EXPECT_GE(stored[key], value) << key;
        // For "k7" last reported as 507, finding 1007 is fine, as both leave 7 when divided by
        // 500; a value belonging to another key is not.
        EXPECT_EQ(stored[key] % kKeys, value % kKeys) << key;
    }
}

// ---- broken files ----

struct BrokenCase {
    const char* name;
    // Puts the broken thing at the given path, in an existing folder where nothing has that name
    // yet.
    std::function<void(const fs::path& file)> make;
};

// Fills the file with a fixed byte pattern, the same on every run, and puts a bogus -wal beside it
// to check that the companion is moved along with its database.
void garbage(const fs::path& file) {
    std::string bytes;
    for (int i = 0; i < 10000; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
    writeFile(file, bytes);
    writeFile(file.string() + "-wal", "not a journal either");
}

// Builds a real store, then ruins bytes 4096 to 8191. The first page with the SQLite header stays
// whole, so the file still looks like a database and a check of the header alone would accept it.
void damagedPage(const fs::path& file) {
    {
        SqliteSettingsStore store(file, nullptr);
        for (int i = 0; i < 400; ++i) store.setInt("key-" + std::to_string(i), i);
    }
    std::string bytes = readFile(file);
    // Makes sure the 400 keys spread over enough pages for the overwritten range to lie well
    // inside the file. A failure here returns from this helper only; the calling test runs on.
    ASSERT_GT(bytes.size(), 3u * 4096);
    for (std::size_t b = 4096; b < 2 * 4096; ++b) bytes[b] = '\xFF';  // the page after the schema
    writeFile(file, bytes);
}

TEST_F(SqliteStoreTest, BrokenFileIsSetAsideAndAFreshStoreStarts) {
    const BrokenCase cases[] = {
        {"garbage bytes", garbage},
        {"damaged page", damagedPage},
        {"a folder in place of the file", [](const fs::path& f) { fs::create_directories(f / "inside"); }},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder per case, so the count of files set aside starts from zero each time.
        TempFolder own;
        fs::path f = own.path / "settings.db";
        c.make(f);
        // Type and contents are noted before the store opens, because opening moves the original
        // away.
        const bool isFolder = fs::is_directory(f);
        const std::string original = isFolder ? "" : readFile(f);
        const std::string originalWal = fs::exists(f.string() + "-wal") ? readFile(f.string() + "-wal") : "";
        CapturedLog l;
        {
            SqliteSettingsStore store(f, l.fn());
            auto aside = setAsideFiles(own.path, "settings.db");
            ASSERT_EQ(aside.size(), 1u);
            if (isFolder) {
                EXPECT_TRUE(fs::is_directory(aside[0] / "inside"));
            } else {
                // Setting aside must keep the player's data byte for byte, with no attempt at
                // repair.
                EXPECT_EQ(readFile(aside[0]), original);
            }
            if (!originalWal.empty()) {
                EXPECT_EQ(readFile(aside[0].string() + "-wal"), originalWal);
            }
            ASSERT_EQ(l.lines.size(), 1u);
            EXPECT_EQ(l.lines[0].find('\n'), std::string::npos) << l.lines[0];
            // The name set aside also begins with the store's path, so the trailing space is what
            // proves that the plain path is named as well.
            EXPECT_THAT(l.lines[0], HasSubstr(f.string() + " "));
            EXPECT_THAT(l.lines[0], HasSubstr(aside[0].string()));
            EXPECT_TRUE(store.all().empty());
            store.setInt("Coins", 77);
            EXPECT_EQ(store.pendingWrites(), 0u);
        }
        CapturedLog l2;
        // The replacement must be a proper store on disk, which reopens without a word and holds
        // the new value.
        EXPECT_EQ(reopened(f, &l2), (std::map<std::string, int>{{"Coins", 77}}));
        EXPECT_TRUE(l2.lines.empty());
    }
}

TEST_F(SqliteStoreTest, SettingAsideNeverOverwritesAnEarlierBrokenFile) {
    writeFile(file, "first broken file, long enough to not be a database header at all");
    { SqliteSettingsStore store(file, log.fn()); }
    // This replaces whatever the first store left under that name, so the second opening finds a
    // broken file again.
    writeFile(file, "second broken file, just as unusable as the first one was");
    { SqliteSettingsStore store(file, log.fn()); }
    auto aside = setAsideFiles(folder.path, "settings.db");
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> contents = {readFile(aside[0]), readFile(aside[1])};
    // Both contents must be there, in either order, since the directory listing promises none.
    EXPECT_THAT(contents, testing::UnorderedElementsAre(HasSubstr("first"), HasSubstr("second")));
}

// ---- writes the disk refuses ----

TEST_F(SqliteStoreTest, RefusedWritesStayReadableAreLoggedOnceAndLandWhenTheDiskRecovers) {
    {
        SqliteSettingsStore store(file, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));  // retry on every chance
        // Lands before the disk fails, so the final check also shows that earlier rows come
        // through the failure untouched.
        store.setInt("Level", 3);
        {
            RefuseFileWrites refuse;
            ASSERT_TRUE(refuse.active());
            // A hundred refused writes and fifty failed flushes: pending changes are counted by
            // key, so two remain, and one log line covers them all.
            for (int i = 1; i <= 50; ++i) {
                store.setInt("Coins", i * 10);
                store.setInt("TotalKills", i);
                store.flushPending();
            }
            EXPECT_EQ(store.getInt("Coins"), 500);
            EXPECT_EQ(store.getInt("TotalKills"), 50);
            EXPECT_EQ(store.pendingWrites(), 2u);
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_THAT(log.lines[0], HasSubstr("cannot write " + file.string()));
            EXPECT_THAT(log.lines[0], HasSubstr("("));  // with the reason
        }
        // The limit was lifted when `refuse` left its scope, so this flush is the first that can
        // succeed.
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_THAT(log.lines[1], HasSubstr("writable again"));
        // Back to writing through.
        store.setInt("Music", 0);
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Coins", 500}, {"Level", 3}, {"Music", 0}, {"TotalKills", 50}}));
    // Closing with nothing pending adds no line.
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST_F(SqliteStoreTest, RetriesAreSpacedOutAndTheLastAttemptIsAtClose) {
    {
        SqliteSettingsStore store(file, log.fn());  // default spacing of a second
        {
            RefuseFileWrites refuse;
            ASSERT_TRUE(refuse.active());
            store.setInt("Coins", 5);
        }
        // The disk is fine again, but the retry is not due yet: frames do not hammer it.
        for (int frame = 0; frame < 20; ++frame) store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 1u);
    }
    // Closing tries once more without waiting for the interval, which is how the value got to
    // disk.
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
            // This refused write is still pending when the clear comes, which must discard it
            // along with the stored rows.
            store.setInt("Coins", 11);
            store.clear();
            store.setInt("Sound", 0);
            EXPECT_EQ(store.pendingWrites(), 2u);  // the clear and "Sound"
        }
        // Order matters in this flush: if "Sound" were written before the clear, the clear would
        // delete it and the reopened store would be empty.
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
    }
    EXPECT_EQ(reopened(file), (std::map<std::string, int>{{"Sound", 0}}));
}

TEST_F(SqliteStoreTest, UncreatableFileRunsOnMemoryAndPersistsOnceItCan) {
    // A plain file where the folder should be: no one, root included, can create the store.
    fs::path blocker = folder.path / "data";
    writeFile(blocker, "x");
    // Two folder levels are missing below the blocker, so the later recovery has to create folders
    // as well as the file.
    fs::path inside = blocker / "treadstorm" / "settings.db";
    {
        SqliteSettingsStore store(inside, log.fn());
        store.setRetryInterval(std::chrono::milliseconds(0));
        // A failed open is reported at once, before anything is written.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_THAT(log.lines[0], HasSubstr(inside.string()));
        EXPECT_THAT(log.lines[0], HasSubstr("memory only"));
        for (int i = 0; i < 10; ++i) store.setInt("Coins", i);
        store.setInt("weapon0", 1);
        store.flushPending();
        EXPECT_EQ(store.getInt("Coins"), 9);
        // Ten values for "Coins" collapse into its latest, so the two pending changes are "Coins"
        // and "weapon0".
        EXPECT_EQ(store.pendingWrites(), 2u);
        EXPECT_EQ(log.lines.size(), 1u);

        // With the plain file gone the path can be created, and the next flush does it in the same
        // store, without a restart.
        fs::remove(blocker);
        store.flushPending();
        EXPECT_EQ(store.pendingWrites(), 0u);
        ASSERT_EQ(log.lines.size(), 2u);
        EXPECT_THAT(log.lines[1], HasSubstr("writable again"));
    }
    EXPECT_EQ(reopened(inside), (std::map<std::string, int>{{"Coins", 9}, {"weapon0", 1}}));
}

// The blocker stays to the end, so the attempt at close fails too. The log is then the only trace
// of the lost values, which is why it must give both keys and values.
TEST_F(SqliteStoreTest, ChangesThatNeverLandAreNamedAtClose) {
    fs::path blocker = folder.path / "data";
    writeFile(blocker, "x");
    {
        SqliteSettingsStore store(blocker / "settings.db", log.fn());
        store.setInt("Coins", 5);
        store.setInt("Level", 2);
    }
    // One line from opening on memory only and one from closing; the two setInt calls add none.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_THAT(log.lines[1], HasSubstr("could not save 2 change(s)"));
    EXPECT_THAT(log.lines[1], HasSubstr("Coins=5, Level=2"));
}

// A store file and folder that are read-only when the game starts. Permission bits do not
// bind root, so as root the check runs in a child process that has become "nobody".
TEST_F(SqliteStoreTest, ReadOnlyFileAndFolderAtStartKeepTheGameRunning) {
    constexpr uid_t kNobody = 65534;
    // Root must give the folder away first, or the child could not create its store there after
    // changing user.
    if (geteuid() == 0 && chown(folder.path.c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "cannot hand the folder over";
    // The body reports by returning text, because a failed EXPECT in the child would not count in
    // the parent's test run.
    std::string failure = inChildProcess([&]() -> std::string {
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) return "cannot drop root";
        std::vector<std::string> lines;
        auto capture = [&](const std::string& l) { lines.push_back(l); };
        {
            SqliteSettingsStore store(file, capture);
            store.setInt("Coins", 120);
            store.setInt("Level", 3);
        }
        if (chmod(file.c_str(), 0444) != 0 || chmod(folder.path.c_str(), 0555) != 0) return "chmod failed";
        {
            SqliteSettingsStore store(file, capture);
            store.setRetryInterval(std::chrono::milliseconds(0));
            // A read-only file is no trouble until something has to be written, so opening it
            // stays silent.
            if (!lines.empty()) return "opening read-only logged: " + lines[0];
            if (store.getInt("Coins") != 120 || store.getInt("Level") != 3) return "stored values not read";
            for (int i = 0; i < 20; ++i) {
                store.setInt("Coins", 200 + i);
                store.flushPending();
            }
            if (store.getInt("Coins") != 219) return "the new value is not readable";
            // Twenty refused values for one key leave a single pending change holding the last,
            // 200 + 19 = 219.
            if (store.pendingWrites() != 1) return "expected one pending key, got " + std::to_string(store.pendingWrites());
            if (lines.size() != 1 || lines[0].find("cannot write") == std::string::npos)
                return "expected one failure line, got " + std::to_string(lines.size());
            if (chmod(folder.path.c_str(), 0755) != 0 || chmod(file.c_str(), 0644) != 0) return "chmod back failed";
            // The same store that started read-only has to notice the new permissions and write
            // the value.
            store.flushPending();
            if (store.pendingWrites() != 0) return "still pending after the file became writable";
            if (lines.size() != 2 || lines[1].find("writable again") == std::string::npos) return "no recovery line";
        }
        SqliteSettingsStore again(file, capture);
        if (again.getInt("Coins") != 219 || again.getInt("Level") != 3) return "reopened store lacks the values";
        return "";
    });
    // Some sandboxes refuse to change the user even for root. The check cannot run there, so the
    // test is skipped, not failed.
    if (failure == "cannot drop root") GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
}

}  // namespace
