// The real binary on real stores in temporary folders: one running copy per store (a second
// is refused at once, naming the file, whatever path or link it comes by, and nothing of the
// first is lost; a copy killed with SIGKILL blocks nobody); paths that are not a store refused
// and left as they were; a damaged store at the game's own place salvaged into a fresh one
// and kept aside; progress
// that cannot be saved (a full disk, a read-only folder, a folder that cannot be made) said in
// the lines and the exit code; a store deleted while the game runs written afresh; and a
// quiet terminal with the whole log in the log file.
#include "ProgressLines.h"

#include "platform/core/SqliteSettingsStore.h"
#include "support/GameProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <cstring>
#include <functional>
#include <map>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace reliability;
using ::testing::HasSubstr;
using ts::test::GameProcess;
using ts::test::TempFolder;
using Clock = std::chrono::steady_clock;

// Permission bits do not bind root, so when the tests run as root the game is started under this
// user id in the tests that depend on those bits.
constexpr uid_t kNobody = 65534;

// Reads in binary so that the before and after comparisons are byte for byte. A file that cannot
// be opened gives an empty string, the same as an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts matches that do not overlap, since the search goes on after the end of each one: "aaaa"
// holds "aa" twice. `what` must not be empty, or the search would find the same place for ever.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Each test gets its own fixture object and so its own home folder. Copies started within one test
// share that home, and the process objects held by the test body are gone before the folder is.
class StoredProgressRun : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = ts::test::gameBinaryPath();
        // A skip in SetUp also keeps the test body from running, so no test goes on to start a
        // process with an empty path.
        if (binary_.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    }
    std::unique_ptr<GameProcess> start(const std::vector<std::string>& args, ts::test::GameOptions options = {}) {
        return std::make_unique<GameProcess>(binary_, args, home_.path(), std::move(options));
    }
    std::string binary_;
    TempFolder home_;
};

TEST_F(StoredProgressRun, ASecondCopyIsRefusedAtOnceAndALockLeftByAKilledCopyBlocksNobody) {
    const fs::path store = home_.path() / "settings.db";
    auto first = start({"--headless", "--autoplay", "1000", "--seed", "3", "--store", store.string()});
    std::optional<Progress> seen;
    for (auto deadline = Clock::now() + std::chrono::seconds(120); !seen;) {
        auto line = first->nextLine(deadline);
        ASSERT_TRUE(line) << "the first copy printed no progress line\n" << first->errors();
        seen = parseProgress(*line);
    }

    // Headless: a message naming the file and the copy that holds it, and a refusal.
    auto started = Clock::now();
    auto second = start({"--headless", "--autoplay", "1", "--store", store.string()});
    EXPECT_EQ(second->finish(std::chrono::seconds(60)), 2);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
    EXPECT_THAT(second->errors(),
                HasSubstr(store.string() + " is in use: another running copy of the game uses it (process " +
                          std::to_string(first->pid()) + ")"));
    EXPECT_EQ(second->output().find("battle "), std::string::npos) << second->output();

    // The first copy played on, and its next outcome reached the store.
    std::optional<Progress> next;
    for (auto deadline = Clock::now() + std::chrono::seconds(120); !next;) {
        auto line = first->nextLine(deadline);
        ASSERT_TRUE(line) << "the first copy stopped\n" << first->errors();
        next = parseProgress(*line);
    }
    first->killNow();
    std::optional<Progress> last = lastProgress(*first);
    ASSERT_TRUE(last);
    // The kill may land after a later battle's writes and before its line: the store holds at
    // least what was printed.
    auto held = storedValues(store);
    EXPECT_GE(held["TotalKills"], last->totalKills);
    EXPECT_GE(held["Level"], last->level);
    EXPECT_GE(ownedIn(held), last->owned);

    // The lock went with the killed copy: the next one plays on the same progress.
    auto third = start({"--headless", "--autoplay", "1", "--seed", "4", "--store", store.string()});
    EXPECT_EQ(third->finish(), 0) << third->errors();
    std::optional<Progress> after = lastProgress(*third);
    ASSERT_TRUE(after) << third->output();
    EXPECT_GE(after->totalKills, last->totalKills);
    EXPECT_GE(after->level, last->level);
    EXPECT_EQ(third->errors(), "");
}

struct OtherPath {
    const char* name;
    // Makes another way to the store at `store` (or takes one away) and returns it.
    std::function<fs::path(const fs::path& store)> make;
    bool namesTheFile;  // the refusal says which file the path reaches
};

TEST_F(StoredProgressRun, ASecondCopyIsRefusedWhateverPathReachesTheStore) {
    const fs::path store = home_.path() / "data" / "settings.db";
    // Long enough to outlast the second copies, short enough to end by itself: what it said
    // last is then what it stored last.
    auto first = start({"--headless", "--autoplay", "12", "--seed", "3", "--store", store.string()});
    std::optional<Progress> seen;
    for (auto deadline = Clock::now() + std::chrono::seconds(120); !seen;) {
        auto line = first->nextLine(deadline);
        ASSERT_TRUE(line) << "the first copy printed no progress line\n" << first->errors();
        seen = parseProgress(*line);
    }
    const OtherPath paths[] = {
        {"a symbolic link to the store",
         [](const fs::path& s) {
             fs::path link = s.parent_path().parent_path() / "link.db";
             fs::create_symlink(s, link);
             return link;
         },
         true},
        {"a symbolic link to its folder",
         [](const fs::path& s) {
             fs::path folder = s.parent_path().parent_path() / "data-link";
             fs::create_directory_symlink(s.parent_path(), folder);
             return folder / "settings.db";
         },
         true},
        {"a hard link to the store",
         [](const fs::path& s) {
             fs::path hard = s.parent_path() / "hard.db";
             fs::create_hard_link(s, hard);
             return hard;
         },
         false},
        {"the path with a lock file an older game kept beside it deleted",
         [](const fs::path& s) {
             fs::remove(s.string() + ".lock");
             return s;
         },
         false},
    };
    for (const OtherPath& c : paths) {
        SCOPED_TRACE(c.name);
        fs::path other = c.make(store);
        auto second = start({"--headless", "--autoplay", "1", "--store", other.string()});
        EXPECT_EQ(second->finish(std::chrono::seconds(60)), 2);
        std::string refusal = other.string() + " is in use: another running copy of the game uses it (process " +
                              std::to_string(first->pid()) + ")";
        if (c.namesTheFile) refusal += "; it is the file " + fs::canonical(store).string();
        EXPECT_THAT(second->errors(), HasSubstr(refusal + "; close that copy first"));
        EXPECT_EQ(second->output().find("battle "), std::string::npos) << second->output();
    }
    // The first copy played on to its end, and its progress is what it said.
    EXPECT_TRUE(first->running()) << "the first copy ended before the second copies were tried";
    EXPECT_EQ(first->finish(), 0) << first->errors();
    std::optional<Progress> last = lastProgress(*first);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->unsaved, "");
    expectStoreSays(store, *last);
}

struct Damage {
    const char* name;
    std::function<std::string(std::string bytes)> apply;
    // The first page, its table list, is gone: at a path the player named nothing says the
    // file is the game's, so there it is refused and left as it was.
    bool firstPage;
    bool everyValueSalvaged;  // else all but the row the damage took
};

// The game's own store, in the data folder where no --store or TREADSTORM_STORE points: ours
// by its place, so whatever damage makes it unreadable, it is set aside and the game goes on
// with what could still be read. A path the player named is still refused.
TEST_F(StoredProgressRun, ADamagedStoreAtTheGamesOwnPlaceIsSalvagedIntoAFreshOneAndKeptAside) {
    const fs::path folder = home_.path() / "data" / "treadstorm";
    const fs::path store = folder / "settings.db";
    auto make = start({"--headless", "--autoplay", "2", "--seed", "1"});
    ASSERT_EQ(make->finish(), 0) << make->errors();
    const std::optional<Progress> made = lastProgress(*make);
    ASSERT_TRUE(made);
    const std::string bytes = readFile(store);
    ASSERT_GE(bytes.size(), 8192u);
    const auto original = storedValues(store);

    const Damage damages[] = {
        {"its first page overwritten",
         [](std::string b) {
             for (std::size_t i = 0; i < 4096; ++i) b[i] = static_cast<char>((i * 37 + 11) % 256);
             return b;
         },
         true, true},
        {"its header zeroed", [](std::string b) { return std::string(100, '\0') + b.substr(100); }, true, true},
        {"cut by one byte", [](std::string b) { return b.substr(0, b.size() - 1); }, false, false},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
        const std::string damaged = d.apply(bytes);
        {
            std::ofstream out(store, std::ios::binary);
            out << damaged;
        }
        if (d.firstPage) {
            auto named = start({"--headless", "--frames", "5", "--store", store.string()});
            EXPECT_EQ(named->finish(), 2);
            EXPECT_THAT(named->errors(), HasSubstr("cannot use " + store.string() + " for the stored settings: "));
            EXPECT_EQ(readFile(store), damaged);
        }

        auto game = start({"--headless", "--autoplay", "1", "--seed", "2"});
        EXPECT_EQ(game->finish(), 0) << game->errors();
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("settings.db.broken-", 0) == 0) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(aside[0]), damaged);
        const std::size_t salvaged = d.everyValueSalvaged ? original.size() : original.size() - 1;
        EXPECT_THAT(game->errors(), HasSubstr(store.string() + " cannot be used ("));
        EXPECT_THAT(game->errors(),
                    HasSubstr("moved it aside to " + aside[0].string() + " and started a fresh store with the " +
                              std::to_string(salvaged) + " value(s) that could still be read"));
        // The battle played on the progress salvaged.
        std::optional<Progress> after = lastProgress(*game);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->unsaved, "");
        expectStoreSays(store, *after);
        if (d.everyValueSalvaged) {
            EXPECT_GE(after->totalKills, made->totalKills);
            EXPECT_GE(after->level, made->level);
        }
    }
}

TEST_F(StoredProgressRun, TwoCopiesStartedTogetherOnAMissingStoreNeverSetOneAside) {
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const fs::path folder = home_.path() / ("trial-" + std::to_string(trial));
        const fs::path store = folder / "settings.db";
        auto a = start({"--headless", "--frames", "90", "--store", store.string()});
        auto b = start({"--headless", "--frames", "90", "--store", store.string()});
        int codeA = a->finish(), codeB = b->finish();
        EXPECT_TRUE((codeA == 0 && codeB == 2) || (codeA == 2 && codeB == 0) || (codeA == 0 && codeB == 0))
            << codeA << " " << codeB << "\n"
            << a->errors() << b->errors();
        for (GameProcess* g : {a.get(), b.get()}) {
            EXPECT_EQ(g->errors().find("moved it aside"), std::string::npos) << g->errors();
            if (!g->errors().empty()) {
                EXPECT_THAT(g->errors(), HasSubstr("is in use: another running copy"));
            }
        }
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".broken-"), std::string::npos) << e.path();
        EXPECT_EQ(storedValues(store)["weapon0"], 1);
    }
}

// One kind of path that must be refused: `make` builds it under the given home, and `reason` is
// the text expected in the message after the path.
struct Foreign {
    const char* name;
    std::function<fs::path(const fs::path& home)> make;  // returns the path given as the store
    const char* reason;
    // When true the path is given in the TREADSTORM_STORE variable and --store is left out, so
    // that both ways of naming a store are covered.
    bool throughEnvironment = false;
};

TEST_F(StoredProgressRun, APathThatIsNotAStoreIsRefusedWithItsReasonAndLeftAsItWas) {
    const Foreign cases[] = {
        // The easy slip: the data folder named in place of the file in it.
        {"the data folder through TREADSTORM_STORE",
         [](const fs::path& home) {
             fs::path folder = home / "data" / "treadstorm";
             fs::create_directories(folder);
             { ts::SqliteSettingsStore(folder / "settings.db", nullptr).setInt("Coins", 4321); }
             return folder;
         },
         "it is a folder", true},
        {"a FIFO",
         [](const fs::path& home) {
             fs::path p = home / "pipe";
             mkfifo(p.c_str(), 0644);
             return p;
         },
         "it is a FIFO"},
        {"a scene file",
         [](const fs::path& home) {
             fs::path p = home / "Menu.json";
             std::ofstream(p) << R"({"objects": []})";
             return p;
         },
         "it is not an SQLite database"},
        {"another program's database",
         [](const fs::path& home) {
             fs::path p = home / "other.db";
             sqlite3* db = nullptr;
             sqlite3_open(p.c_str(), &db);
             sqlite3_exec(db, "CREATE TABLE contacts(name); INSERT INTO contacts VALUES('Ada');", nullptr, nullptr,
                          nullptr);
             sqlite3_close(db);
             return p;
         },
         "it is another program's SQLite database (tables: contacts)"},
    };
    for (const Foreign& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path target = c.make(home_.path());
        struct stat before {};
        ASSERT_EQ(stat(target.c_str(), &before), 0);
        const std::string bytes = fs::is_regular_file(target) ? readFile(target) : "";
        std::vector<std::string> args = {"--headless", "--frames", "5"};
        ts::test::GameOptions options;
        if (c.throughEnvironment) options.env.emplace_back("TREADSTORM_STORE", target.string());
        else args.insert(args.end(), {"--store", target.string()});
        auto game = start(args, options);
        EXPECT_EQ(game->finish(std::chrono::seconds(60)), 2);
        EXPECT_THAT(game->errors(),
                    HasSubstr("cannot use " + target.string() + " for the stored settings: " + c.reason));
        EXPECT_THAT(game->errors(), HasSubstr("it was left as it was"));
        struct stat after {};
        ASSERT_EQ(stat(target.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        if (!bytes.empty()) {
            EXPECT_EQ(readFile(target), bytes);
        }
        for (const auto& e : fs::directory_iterator(target.parent_path()))
            EXPECT_EQ(e.path().filename().string().find(".broken-"), std::string::npos) << e.path();
    }
    // The folder's store is still there with its progress.
    EXPECT_EQ(storedValues(home_.path() / "data/treadstorm/settings.db")["Coins"], 4321);
}

// The game run as "nobody" in folders handed over to it; "" or why it cannot be done here.
std::string handOver(const std::vector<fs::path>& paths) {
    if (geteuid() != 0) return "";  // already an ordinary user: permissions bind as they are
    for (const fs::path& p : paths)
        if (chown(p.c_str(), kNobody, kNobody) != 0) return "cannot hand " + p.string() + " over to nobody";
    return "";
}

TEST_F(StoredProgressRun, AnUnreadableStoreIsRefusedAndLeftAsItWas) {
    const fs::path store = home_.path() / "settings.db";
    { ts::SqliteSettingsStore(store, nullptr).setInt("Coins", 70); }
    fs::remove(store.string() + ".lock");
    ASSERT_EQ(chmod(store.c_str(), 0200), 0);
    if (std::string why = handOver({home_.path(), store}); !why.empty()) GTEST_SKIP() << why;
    struct stat before {};
    ASSERT_EQ(stat(store.c_str(), &before), 0);
    ts::test::GameOptions options;
    if (geteuid() == 0) options.user = kNobody;
    auto game = start({"--headless", "--frames", "5", "--store", store.string()}, options);
    EXPECT_EQ(game->finish(std::chrono::seconds(60)), 2) << game->errors();
    EXPECT_THAT(game->errors(), HasSubstr("cannot use " + store.string() +
                                          " for the stored settings: it cannot be read (Permission denied)"));
    struct stat after {};
    ASSERT_EQ(stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(chmod(store.c_str(), 0644), 0);
    EXPECT_EQ(storedValues(store)["Coins"], 70);
}

// What a run that could not save says: its lines give the values read back from the store
// (what the next run would find) and what was not saved, and it ends with exit code 3.
void expectNotSaved(GameProcess& game, const fs::path& store, const std::string& plainReason,
                    const std::map<std::string, int>& onDisk) {
    EXPECT_EQ(game.finish(), 3) << game.output() << game.errors();
    std::optional<Progress> last = lastProgress(game);
    ASSERT_TRUE(last) << game.output();
    // `onDisk` is const, so operator[] cannot be used on it. A key missing from the store counts
    // as 0, which is what the game's line is expected to show for it.
    auto get = [&](const char* key) { return onDisk.count(key) ? onDisk.at(key) : 0; };
    // These are the values from before the run, not those just played for. If 50 coins were on
    // disk and the battle earned 30, the line must say 50 and the new total must appear under "not
    // saved".
    EXPECT_EQ(last->coins, get("Coins"));
    EXPECT_EQ(last->level, get("Level"));
    EXPECT_EQ(last->totalKills, get("TotalKills"));
    EXPECT_EQ(last->owned, ownedIn(onDisk));
    EXPECT_THAT(last->unsaved, HasSubstr("Coins="));
    EXPECT_THAT(game.output(), HasSubstr("autoplay: progress not saved: " + plainReason + " (" + store.string() +
                                         "); lost when the game ends: "));
    // The terminal heard it from the store too: when it began, and what was lost at the end.
    EXPECT_THAT(game.errors(), HasSubstr("Stored settings: cannot write " + store.string()));
    EXPECT_THAT(game.errors(), HasSubstr("Stored settings: could not save "));
}

TEST_F(StoredProgressRun, AFullDiskIsSaidInTheLinesAndTheExitCode) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for a full disk needs root";
    const fs::path disk = home_.path() / "disk";
    fs::create_directories(disk);
    if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
    // Unmounts however the test ends, including a failed ASSERT, which returns early. It is
    // declared before the game processes and so destroyed after them, but still ahead of the
    // fixture's home folder, which must not be removed with the disk mounted in it. MNT_DETACH
    // lets the unmount go through even if something still has a file open there.
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path store = disk / "settings.db";
    auto firstRun = start({"--headless", "--frames", "30", "--store", store.string()});
    ASSERT_EQ(firstRun->finish(), 0) << firstRun->errors();
    const auto before = storedValues(store);
    ASSERT_EQ(before.at("weapon0"), 1);

    // Fill what is left of the disk.
    {
        std::ofstream filler(disk / "filler", std::ios::binary);
        std::string block(4096, 'x');
        // Flushing after each 4096-byte block sends it to the disk at once, so the loop ends at
        // the first block that does not fit. Without the flush a failed write could stay hidden in
        // the stream's buffer for a while.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    // Taken after the disk was filled and before the game starts, so a difference afterwards can
    // only come from the run that could not save.
    const std::string bytes = readFile(store);
    auto game = start({"--headless", "--autoplay", "1", "--seed", "5", "--store", store.string()});
    expectNotSaved(*game, store, "the disk is full", before);
    EXPECT_EQ(readFile(store), bytes);

    // Room again: the next run saves as ever.
    fs::remove(disk / "filler");
    auto again = start({"--headless", "--autoplay", "1", "--seed", "5", "--store", store.string()});
    EXPECT_EQ(again->finish(), 0) << again->errors();
    std::optional<Progress> saved = lastProgress(*again);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->unsaved, "");
    expectStoreSays(store, *saved);
}

TEST_F(StoredProgressRun, AReadOnlyFolderIsSaidInTheLinesAndTheExitCode) {
    const fs::path folder = home_.path() / "data";
    const fs::path store = folder / "settings.db";
    fs::create_directories(home_.path() / "state");
    fs::create_directories(folder);
    if (std::string why = handOver({home_.path(), folder, home_.path() / "state"}); !why.empty()) GTEST_SKIP() << why;
    ts::test::GameOptions options;
    if (geteuid() == 0) options.user = kNobody;
    // This run is made by the same user as the later one, so the store belongs to that user and
    // the mode bits set below are what stops the writing, not a different owner.
    auto firstRun = start({"--headless", "--autoplay", "1", "--seed", "2", "--store", store.string()}, options);
    ASSERT_EQ(firstRun->finish(), 0) << firstRun->errors();
    const auto before = storedValues(store);
    ASSERT_EQ(chmod(store.c_str(), 0444), 0);
    // A read-only file stops changes in place, and a read-only folder stops new files beside it,
    // such as a journal. 0555 keeps the read and search bits, so the store can still be found and
    // its old values read back.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const std::string bytes = readFile(store);

    auto game = start({"--headless", "--autoplay", "1", "--seed", "6", "--store", store.string()}, options);
    expectNotSaved(*game, store, "the file or its folder is read-only", before);
    EXPECT_EQ(readFile(store), bytes);
}

TEST_F(StoredProgressRun, AStoreThatCannotBeMadeEndsAHeadlessRunWithExitThreeNamingWhatWasLost) {
    // A regular file stands where the store's folder would have to be, so making the folder fails
    // for root as well and this test needs no change of user.
    std::ofstream(home_.path() / "blocker") << "a file where the folder should be";
    const fs::path store = home_.path() / "blocker" / "settings.db";
    auto game = start({"--headless", "--frames", "30", "--store", store.string()});
    // Unlike a refused path, which ends with 2, a store that cannot be made lets the game play its
    // 30 frames and reports the loss at the end with 3.
    EXPECT_EQ(game->finish(), 3) << game->errors();
    EXPECT_THAT(game->errors(), HasSubstr("Stored settings: could not save 1 change(s) to " + store.string()));
    EXPECT_THAT(game->errors(), HasSubstr("weapon0=1"));
}

TEST_F(StoredProgressRun, AStoreDeletedWhileTheGameRunsIsWrittenAfreshWithOneLine) {
    const fs::path folder = home_.path() / "data";
    const fs::path store = folder / "settings.db";
    // Six battles, so that there is normally still play left after the first battle line, when the
    // folder is deleted.
    auto game = start({"--headless", "--autoplay", "6", "--seed", "1", "--store", store.string()});
    std::optional<Progress> first;
    for (auto deadline = Clock::now() + std::chrono::seconds(120); !first;) {
        auto line = game->nextLine(deadline);
        ASSERT_TRUE(line) << "no progress line\n" << game->errors();
        first = parseProgress(*line);
    }
    fs::remove_all(folder);
    // Asked after the removal: if the process is still running now, it was running when the folder
    // went. Otherwise the run may have ended first, and the checks on rewriting the store are
    // skipped.
    bool deletedWhileRunning = game->running();
    EXPECT_EQ(game->finish(), 0) << game->errors();
    if (!deletedWhileRunning) GTEST_SKIP() << "the run ended before its store could be deleted";
    // Several battles may be saved after the deletion, but the message must come once and not with
    // each save.
    EXPECT_EQ(countOf(game->errors(), "was deleted while the game was running; writing its "), 1) << game->errors();
    std::optional<Progress> last = lastProgress(*game);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->unsaved, "");
    // The totals include what was gained before the deletion, so a store rewritten with just the
    // latest changes would fall short here.
    expectStoreSays(store, *last);
}

TEST_F(StoredProgressRun, TheTerminalShowsProgressOnlyAndTheLogFileKeepsEveryLine) {
    // Battle 3 is in free mode, whose controller logs a line every frame.
    auto game = start({"--headless", "--autoplay", "3", "--seed", "1"});
    EXPECT_EQ(game->finish(), 0);
    EXPECT_EQ(game->errors(), "");
    for (const std::string& line : game->lines())
        EXPECT_TRUE(line.rfind("battle ", 0) == 0 || line.rfind("autoplay: ", 0) == 0) << line;
    EXPECT_THAT(game->output(), HasSubstr("battle 3/3 free "));
    // The store went to the data folder, the log to the state folder.
    EXPECT_TRUE(fs::exists(home_.path() / "data/treadstorm/settings.db"));
    const fs::path logFile = home_.path() / "state/treadstorm/treadstorm.log";
    const std::string log = readFile(logFile);
    // A line per frame gives far more than 100 in one battle, so this fails if the log drops
    // repeated lines. The text is matched exactly as the game writes it, odd spelling and line end
    // included.
    EXPECT_GT(countOf(log, "Free modeeeeeeeeeeee1\n"), 100);
    EXPECT_GE(countOf(log, "Normal modeeeeeeeeeeee\n"), 1);
    EXPECT_GE(countOf(log, "Time modeeeeeeeeeeee\n"), 1);
    EXPECT_GE(countOf(log, "Navigation mesh baked: "), 1);
    // Even with a line per frame the log file must stay within 1 MiB (1048576 bytes).
    EXPECT_LE(fs::file_size(logFile), 1024u * 1024u);

    // --verbose: every line on the terminal as well.
    auto verbose = start({"--headless", "--autoplay", "1", "--seed", "1", "--verbose", "--store", ":memory:"});
    EXPECT_EQ(verbose->finish(), 0);
    EXPECT_THAT(verbose->errors(), HasSubstr("Normal modeeeeeeeeeeee\n"));
    EXPECT_THAT(verbose->errors(), HasSubstr("Navigation mesh baked: "));
}

}  // namespace
