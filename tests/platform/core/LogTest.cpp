// The engine log's levels, where its lines are copied (stderr by level, the log file), and
// the log file's bound: a full file becomes NAME.1 and a fresh one starts, no line split, no
// more than twice the limit on disk, a file that cannot be opened said so and never fatal.
#include "platform/core/Log.h"
#include "platform/core/LogFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace ts;

namespace {

std::vector<std::string> linesOf(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// What the log wrote to stderr while `body` ran.
template <class F> std::string stderrOf(F body) {
    std::fflush(stderr);
    char name[] = "/tmp/ts-log-stderr-XXXXXX";
    int fd = mkstemp(name);
    int saved = dup(2);
    dup2(fd, 2);
    body();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(fd);
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    unlink(name);
    return ss.str();
}

TEST(Log, EachLevelReachesStderrOnlyWhenTheEchoAsksForIt) {
    struct Case {
        LogEcho echo;
        const char* shown;
    };
    const Case cases[] = {
        {LogEcho::Nothing, ""},
        {LogEcho::Problems, "a warning\nan error\n"},
        {LogEcho::Everything, "an info line\na warning\nan error\n"},
    };
    for (const Case& c : cases) {
        Log log;
        log.setEcho(c.echo);
        std::string shown = stderrOf([&] {
            log.write("an info line");
            log.warning("a warning");
            log.error("an error");
        });
        EXPECT_EQ(shown, c.shown);
        // The capture keeps every line, exactly, whatever is shown.
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"an info line", "a warning", "an error"}));
    }
}

TEST(Log, EveryLineGoesToTheFileInOrder) {
    test::TempFolder dir("ts-log");
    auto file = std::make_shared<LogFile>(dir.path() / "state" / "treadstorm" / "treadstorm.log");
    ASSERT_TRUE(file->ok()) << file->error();
    Log log;
    log.setFile(file);
    log.write("Free modeeeeeeeeeeee1");
    log.warning("Stored settings: cannot write x");
    log.error("Engine error: a b: c");
    EXPECT_EQ(
        linesOf(file->path()),
        (std::vector<std::string>{"Free modeeeeeeeeeeee1", "Stored settings: cannot write x", "Engine error: a b: c"}));
    // The folder it made is the user's alone.
    struct stat st {};
    ASSERT_EQ(stat(file->path().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(LogFile, AFullFileBecomesTheOlderHalfAndAFreshOneStarts) {
    test::TempFolder dir("ts-log");
    const fs::path path = dir.path() / "treadstorm.log";
    constexpr std::uintmax_t kLimit = 1000;
    std::vector<std::string> written;
    {
        LogFile file(path, kLimit);
        for (int i = 0; i < 300; ++i) {
            written.push_back("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 17), '.'));
            file.write(written.back());
            ASSERT_LE(fs::file_size(path), kLimit);
        }
    }
    ASSERT_TRUE(fs::exists(dir.path() / "treadstorm.log.1"));
    EXPECT_LE(fs::file_size(dir.path() / "treadstorm.log.1"), kLimit);
    // The two files hold the newest lines, whole and in order, the older half first.
    std::vector<std::string> kept = linesOf(dir.path() / "treadstorm.log.1");
    for (const std::string& l : linesOf(path)) kept.push_back(l);
    ASSERT_FALSE(kept.empty());
    ASSERT_LE(kept.size(), written.size());
    std::vector<std::string> newest(written.end() - static_cast<std::ptrdiff_t>(kept.size()), written.end());
    EXPECT_EQ(kept, newest);
    EXPECT_GT(kept.size(), 30u);  // most of two files' worth
}

TEST(LogFile, AppendsToWhatAnEarlierRunLeftAndRotatesItWhenFull) {
    test::TempFolder dir("ts-log");
    const fs::path path = dir.path() / "treadstorm.log";
    { LogFile(path, 100).write("first run"); }
    { LogFile(path, 100).write("second run"); }
    EXPECT_EQ(linesOf(path), (std::vector<std::string>{"first run", "second run"}));
    {
        LogFile file(path, 30);  // already past this limit: the next line rotates
        file.write("third run");
    }
    EXPECT_EQ(linesOf(path), std::vector<std::string>{"third run"});
    EXPECT_EQ(linesOf(dir.path() / "treadstorm.log.1"), (std::vector<std::string>{"first run", "second run"}));
}

TEST(LogFile, TwoWritersOfOneFileRotateItOnceBetweenThemAndKeepItWithinTheLimit) {
    test::TempFolder dir("ts-log");
    const fs::path path = dir.path() / "treadstorm.log";
    constexpr std::uintmax_t kLimit = 1000;
    std::vector<std::string> written;
    {
        // Two copies of the game, each with the file open on its own.
        LogFile a(path, kLimit), b(path, kLimit);
        for (int i = 0; i < 400; ++i) {
            written.push_back((i % 2 ? "b " : "a ") + std::to_string(i) +
                              std::string(static_cast<std::size_t>(i % 13), '.'));
            (i % 2 ? b : a).write(written.back());
            // One writer may add its line before it sees the other's: no more than that.
            ASSERT_LE(fs::file_size(path), kLimit + 20) << "line " << i;
        }
    }
    ASSERT_TRUE(fs::exists(dir.path() / "treadstorm.log.1"));
    EXPECT_LE(fs::file_size(dir.path() / "treadstorm.log.1"), kLimit + 20);
    // The newest lines, whole and in the order written: nothing rotated twice or lost between.
    std::vector<std::string> kept = linesOf(dir.path() / "treadstorm.log.1");
    for (const std::string& l : linesOf(path)) kept.push_back(l);
    ASSERT_GT(kept.size(), 30u);
    std::vector<std::string> newest(written.end() - static_cast<std::ptrdiff_t>(kept.size()), written.end());
    EXPECT_EQ(kept, newest);
}

TEST(LogFile, ALineLongerThanTheLimitIsCutToIt) {
    test::TempFolder dir("ts-log");
    const fs::path path = dir.path() / "treadstorm.log";
    {
        LogFile file(path, 50);
        file.write(std::string(500, 'x'));
    }
    EXPECT_EQ(linesOf(path), std::vector<std::string>{std::string(49, 'x')});
}

TEST(LogFile, APlaceThatCannotHoldTheFileIsSaidAndWritesGoNowhere) {
    test::TempFolder dir("ts-log");
    std::ofstream(dir.path() / "blocker") << "x";
    struct Case {
        const char* name;
        fs::path path;
    };
    const Case cases[] = {
        {"its folder is a file", dir.path() / "blocker" / "treadstorm.log"},
        {"the name is a folder", dir.path()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogFile file(c.path);
        EXPECT_FALSE(file.ok());
        EXPECT_FALSE(file.error().empty());
        file.write("lost, and nothing breaks");
    }
    EXPECT_EQ(linesOf(dir.path() / "blocker"), std::vector<std::string>{"x"});
}

}  // namespace
