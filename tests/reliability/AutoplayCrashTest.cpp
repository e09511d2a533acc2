// The crash test: the real binary plays on one SQLite store and is killed with SIGKILL at
// random moments, twenty times. After every kill the store opens clean, passes SQLite's
// integrity check and holds at least what the last progress line printed before the kill
// said was stored; a last run then plays a battle to its end on that store.
#include "AutoplaySupport.h"

#include "platform/core/SqliteSettingsStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <random>
#include <regex>

namespace autoplay_test {
namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    int coins = 0, level = 0, totalKills = 0, owned = 0;
};

std::optional<Progress> parseProgress(const std::string& line) {
    static const std::regex re(R"(^battle \d+/\d+ \w+ [a-z ]+: kills \d+, coins (-?\d+), level (\d+) )"
                               R"(\(total kills (\d+), vehicles owned (\d+)\)$)");
    std::smatch m;
    if (!std::regex_match(line, m, re)) return std::nullopt;
    return Progress{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
}

// The binary running with its standard output on a pipe (standard error to a file).
class Game {
public:
    Game(const std::string& binary, const std::vector<std::string>& args, const fs::path& errors) {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (err >= 0) dup2(err, STDERR_FILENO);
            close(fds[0]);
            // The game's log and default data stay in the test's folder, out of the real home.
            setenv("XDG_STATE_HOME", (errors.parent_path() / "state").c_str(), 1);
            setenv("XDG_DATA_HOME", (errors.parent_path() / "data").c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(binary.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~Game() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }

    // Reads output until `until` returns true for a new line, the deadline passes or the
    // output ends; false when the output ended.
    template <class F> bool readUntil(Clock::time_point deadline, F until) {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return true;
            pollfd p{fd_, POLLIN, 0};
            int r = poll(&p, 1, static_cast<int>(left));
            if (r <= 0) continue;
            char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) return false;
            if (take(buf, static_cast<std::size_t>(n), until)) return true;
        }
    }

    // SIGKILL now, then the lines it had already written.
    int killNow() {
        kill(pid_, SIGKILL);
        return reap();
    }
    int reap() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        char buf[4096];
        ssize_t n;
        while ((n = read(fd_, buf, sizeof buf)) > 0)
            take(buf, static_cast<std::size_t>(n), [](const std::string&) { return false; });
        return status;
    }

    const std::vector<std::string>& lines() const { return lines_; }

private:
    template <class F> bool take(const char* data, std::size_t n, F until) {
        bool hit = false;
        partial_.append(data, n);
        for (std::size_t nl; (nl = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(partial_.substr(0, nl));
            partial_.erase(0, nl + 1);
            if (until(lines_.back())) hit = true;
        }
        return hit;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
};

std::string integrityCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return result;
}

// What the store must hold at least, given the last progress line: totals only grow, and the
// coins fall only by the price of vehicles bought after that line.
void expectHolds(const fs::path& file, const Progress& last, const std::vector<int>& prices) {
    std::vector<std::string> said;
    {
        ts::SqliteSettingsStore store(file, [&](const std::string& line) { said.push_back(line); });
        EXPECT_TRUE(said.empty()) << said.front();
        EXPECT_GE(store.getInt("TotalKills"), last.totalKills);
        EXPECT_GE(store.getInt("Level"), last.level);
        int owned = 0, boughtSince = 0;
        for (std::size_t i = 0; i < prices.size(); ++i) {
            if (store.getInt("weapon" + std::to_string(i)) != 1) continue;
            ++owned;
            // Vehicles are bought in shop order, so those past the line's count are new.
            if (static_cast<int>(i) >= last.owned) boughtSince += prices[i];
        }
        EXPECT_GE(owned, last.owned);
        EXPECT_GE(store.getInt("Coins") + boughtSince, last.coins);
        EXPECT_GE(store.getInt("Coins"), 0);
    }
    EXPECT_EQ(integrityCheck(file), "ok");
}

TEST(AutoplayCrash, KilledAtRandomMomentsTheStoreStaysValidAndKeepsWhatWasPrinted) {
    const char* binary = std::getenv("TS_BINARY");
    if (!binary || !*binary) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    ASSERT_EQ(access(binary, X_OK), 0) << binary << " is not an executable";

    TempFolder dir;
    const fs::path store = dir.path() / "settings.db";
    const fs::path errors = dir.path() / "stderr.txt";
    const std::vector<int> prices = shopPrices();
    std::mt19937 rng(4242);
    Progress last;
    int killedAfterProgress = 0;

    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Game game(binary,
                  {"--headless", "--autoplay", "1000", "--seed", std::to_string(100 + run), "--store", store.string()},
                  errors);
        // Half the kills at a random time, half just after a progress line: the moment after
        // a battle's outcome was written.
        bool afterLine = run % 2 == 1;
        auto deadline = Clock::now() + std::chrono::milliseconds(afterLine ? 30000 : 50 + rng() % 2500);
        bool alive =
            game.readUntil(deadline, [&](const std::string& line) { return afterLine && parseProgress(line); });
        if (afterLine && alive) usleep(static_cast<useconds_t>(rng() % 20000));
        ASSERT_TRUE(alive) << "the game ended before it was killed";
        int status = game.killNow();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        bool printed = false;
        for (const std::string& line : game.lines())
            if (auto p = parseProgress(line)) {
                last = *p;
                printed = true;
            }
        killedAfterProgress += printed ? 1 : 0;
        expectHolds(store, last, prices);
    }
    EXPECT_GE(killedAfterProgress, 10);

    // The store the kills left behind still carries a whole battle.
    Game finish(binary, {"--headless", "--autoplay", "1", "--seed", "7", "--store", store.string()}, errors);
    if (finish.readUntil(Clock::now() + std::chrono::seconds(120), [](const std::string&) { return false; })) {
        finish.killNow();
        FAIL() << "the last run did not end within 120 s";
    }
    int status = finish.reap();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    std::optional<Progress> end;
    for (const std::string& line : finish.lines())
        if (auto p = parseProgress(line)) end = p;
    ASSERT_TRUE(end.has_value());
    EXPECT_GE(end->totalKills, last.totalKills);
    EXPECT_GE(end->level, last.level);
    expectHolds(store, *end, prices);

    std::ifstream in(errors);
    for (std::string line; std::getline(in, line);) EXPECT_NE(line.rfind("Engine error: ", 0), 0u) << line;
}

}  // namespace
}  // namespace autoplay_test
