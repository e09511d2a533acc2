// The real binary with its store on a small disk of its own: forty automated battles on
// 512 KiB all saved, the journal never past its bound; a journal a killed copy left large on
// a full disk folded back at once; a disk full before the game starts and cleared while it
// runs, saving resumed; and a disk mounted read-only said as such.
#include "ProgressLines.h"
#include "support/SmallDisk.h"

#include "platform/core/SqliteSettingsStore.h"
#include "support/GameProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>

namespace reliability {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ts::test::GameProcess;
using ts::test::SmallDisk;
using ts::test::TempFolder;
using Clock = std::chrono::steady_clock;

std::uintmax_t sizeOr0(const fs::path& p) {
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

class SmallDiskRun : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = ts::test::gameBinaryPath();
        if (binary_.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
        disk_ = std::make_unique<SmallDisk>(home_.path() / "disk", 512);
        if (!disk_->unavailable().empty()) GTEST_SKIP() << disk_->unavailable();
        store_ = disk_->path() / "settings.db";
    }
    std::unique_ptr<GameProcess> start(const std::vector<std::string>& args) {
        return std::make_unique<GameProcess>(binary_, args, home_.path());
    }
    std::unique_ptr<GameProcess> autoplay(int battles, int seed) {
        return start({"--headless", "--autoplay", std::to_string(battles), "--seed", std::to_string(seed), "--store",
                      store_.string()});
    }
    // Reads the run to its end; the largest journal seen beside the store at any of its lines.
    std::uintmax_t readToTheEnd(GameProcess& game) {
        std::uintmax_t most = sizeOr0(store_.string() + "-wal");
        for (auto deadline = Clock::now() + std::chrono::seconds(600); game.nextLine(deadline);)
            most = std::max(most, sizeOr0(store_.string() + "-wal"));
        return most;
    }

    std::string binary_;
    TempFolder home_;
    std::unique_ptr<SmallDisk> disk_;
    fs::path store_;
};

TEST_F(SmallDiskRun, FortyBattlesOnA512KiBDiskAreAllSavedAndTheJournalStaysWithinItsBound) {
    auto game = autoplay(40, 1);
    std::uintmax_t journal = readToTheEnd(*game);
    EXPECT_EQ(game->finish(), 0) << game->errors();
    int battles = 0;
    for (const std::string& line : game->lines())
        if (auto p = parseProgress(line)) {
            ++battles;
            EXPECT_EQ(p->unsaved, "") << line;
        }
    EXPECT_EQ(battles, 40);
    std::optional<Progress> last = lastProgress(*game);
    ASSERT_TRUE(last);
    expectStoreSays(store_, *last);
    EXPECT_LE(journal, static_cast<std::uintmax_t>(ts::SqliteSettingsStore::kJournalBytes));
    EXPECT_EQ(game->errors(), "");
}

// A store as a copy killed mid-run leaves it, with every write of that run still in a journal
// that was never folded back (the game's own bound off, as an older game had it).
void killedWithALargeJournal(const fs::path& store, int commits) {
    pid_t pid = fork();
    if (pid == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(store.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr);
        for (int i = 1; i <= commits; ++i) {
            std::string sql = "INSERT INTO settings VALUES('TotalKills', " + std::to_string(i) +
                              ") ON CONFLICT(key) DO UPDATE SET value = excluded.value";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        _exit(0);  // no close: the journal stays as it is
    }
    waitpid(pid, nullptr, 0);
}

TEST_F(SmallDiskRun, AJournalLeftLargeOnAFullDiskIsFoldedBackAtOnceAndNothingInItIsLost) {
    auto first = autoplay(1, 2);
    ASSERT_EQ(first->finish(), 0) << first->errors();
    killedWithALargeJournal(store_, 80);
    ASSERT_GT(sizeOr0(store_.string() + "-wal"), 256u * 1024) << "expected a journal of more than half the disk";
    disk_->fill(disk_->path() / "filler");

    auto game = autoplay(3, 3);
    readToTheEnd(*game);
    EXPECT_EQ(game->finish(), 0) << game->errors();
    std::optional<Progress> last = lastProgress(*game);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->unsaved, "");
    expectStoreSays(store_, *last);
    // The journal's last write, 80 kills, was the run's start.
    EXPECT_GE(last->totalKills, 80);
    EXPECT_LE(sizeOr0(store_.string() + "-wal"), static_cast<std::uintmax_t>(ts::SqliteSettingsStore::kJournalBytes));
}

TEST_F(SmallDiskRun, ADiskFullBeforeTheGameStartsAndClearedWhileItRunsGetsEverySaveAfter) {
    auto first = autoplay(1, 2);
    ASSERT_EQ(first->finish(), 0) << first->errors();
    disk_->fill(disk_->path() / "filler");

    auto game = autoplay(8, 4);
    std::optional<Progress> refused;
    for (auto deadline = Clock::now() + std::chrono::seconds(120); !refused;) {
        auto line = game->nextLine(deadline);
        ASSERT_TRUE(line) << "no progress line\n" << game->errors();
        refused = parseProgress(*line);
    }
    EXPECT_NE(refused->unsaved, "") << "a full disk took the first battle's progress";
    fs::remove(disk_->path() / "filler");
    std::uintmax_t journal = readToTheEnd(*game);

    EXPECT_EQ(game->finish(), 0) << game->errors();
    std::optional<Progress> last = lastProgress(*game);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->unsaved, "");
    expectStoreSays(store_, *last);
    EXPECT_LE(journal, static_cast<std::uintmax_t>(ts::SqliteSettingsStore::kJournalBytes));
    EXPECT_THAT(game->errors(), HasSubstr("Stored settings: cannot write " + store_.string() + " (the disk is full"));
    EXPECT_THAT(game->errors(), HasSubstr("Stored settings: " + store_.string() + " is writable again; saved "));
}

struct ReadOnlyDiskCase {
    const char* name;
    const char* store;  // on the disk
};

TEST_F(SmallDiskRun, ADiskMountedReadOnlyIsSaidAsSuchWhateverOfTheStoreIsThere) {
    auto first = autoplay(1, 2);
    ASSERT_EQ(first->finish(), 0) << first->errors();
    const auto before = storedValues(store_);
    if (!disk_->remountReadOnly()) GTEST_SKIP() << "cannot remount the disk read-only (" << std::strerror(errno) << ")";
    const ReadOnlyDiskCase cases[] = {
        {"the store there", "settings.db"},
        {"no store yet", "other.db"},
        {"no folder for it yet", "treadstorm/settings.db"},
    };
    for (const ReadOnlyDiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path store = disk_->path() / c.store;
        auto game = start({"--headless", "--autoplay", "1", "--seed", "5", "--store", store.string()});
        EXPECT_EQ(game->finish(), 3) << game->errors();
        EXPECT_THAT(game->output(),
                    HasSubstr("autoplay: progress not saved: the disk is read-only (" + store.string() + ")"));
        EXPECT_THAT(game->errors(), HasSubstr("(the disk is read-only"));
        EXPECT_THAT(game->errors(), ::testing::Not(HasSubstr("folder is missing")));
    }
    // What was there is read as it was.
    EXPECT_EQ(storedValues(store_), before);
}

}  // namespace
}  // namespace reliability
