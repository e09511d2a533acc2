// What the real binary says about bad input, read as a player reads it: a value of any bytes
// and any length quoted escaped and cut, never echoed raw or whole; a number past its type
// refused with the number as given, never wrapped; a log folder that cannot be made named
// with why; and copies of the game sharing one log keeping it within its size.
#include "Reliability.h"

#include "support/GameProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ts::test::GameProcess;
using namespace std::string_literals;

// Runs the game binary as a child process and judges it from outside, by exit code, printed text
// and the log files left behind. The fixture finds the binary and asks its help text which options
// it has; three table-driven tests then start one process per case in a fresh temporary home and
// search its output for the expected message. Cases marked as window cases are passed over when
// the help text lacks the event option. The last test instead starts three processes in one home,
// so that they compete for the same log, and inspects the files after all have ended.
constexpr uid_t kNobody = 65534;

class MessagesRun : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and the test body is then not run, so the tests can rely on a
    // non-empty binary_. The help run has a throwaway home of its own and is waited for before its
    // output is searched.
    void SetUp() override {
        binary_ = ts::test::gameBinaryPath();
        if (binary_.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
        TempFolder home;
        GameProcess help(binary_, {"--help"}, home.path());
        help.finish();
        window_ = help.output().find("--events") != std::string::npos;
    }
    std::string binary_;
    // Set when the help text mentions --events, which stands for the whole group of window
    // options: the --size, --msaa and --window-frames cases depend on it too.
    bool window_ = false;
};

struct BadInput {
    const char* name;
    bool window;
    // The file's name and bytes when the input is a file ("" for none); the arguments, with
    // FILE for its path.
    std::string fileBytes;
    // An argument is replaced by the path only when it equals FILE exactly; FILE inside a longer
    // argument is passed on as it stands.
    std::vector<std::string> args;
    std::string said;  // a part of the message
    bool onStdout = false;
};

TEST_F(MessagesRun, BadBytesAndLongValuesAreQuotedEscapedAndCut) {
    // In UTF-8, ff and fe can start no character, c3 needs a continuation byte but gets '(', and
    // ed a0 80 would encode the surrogate U+D800. The '(' is printable, so the expected messages
    // show it unescaped between the \x sequences.
    const std::string notUtf8 = "\xff\xfe\xc3(\xed\xa0\x80"s;  // bytes that start nothing, a bad pair, a surrogate
    const std::string huge(3u << 20, 'x');
    const BadInput cases[] = {
        {"bytes that are not UTF-8 in a scenario",
         false,
         "load Menu\n" + notUtf8 + "\n",
         {"scenario", "FILE"},
         "treadstorm: ERROR line 2: unknown step '\\xff\\xfe\\xc3(\\xed\\xa0\\x80'"},
        {"a line of 3 MiB in a scenario",
         false,
         "load Menu\n" + huge + "\n",
         {"scenario", "FILE"},
         "treadstorm: ERROR line 2: unknown step 'xxxx"},
        {"bytes that are not UTF-8 in an event script",
         true,
         "wait frames 1\n" + notUtf8 + " now\n",
         {"--events", "FILE"},
         "treadstorm: events: FILE:2: unknown step \"\\xff\\xfe\\xc3(\\xed\\xa0\\x80 now\""},
        {"a line of 3 MiB in an event script", true, huge + "\n", {"--events", "FILE"}, "treadstorm: events: FILE:1: "},
        {"bytes that are not UTF-8 on the command line",
         false,
         "",
         {"--seed", "1\x9b\x1b[2J"},
         "not \"1\\x9b\\x1b[2J\""},
        {"a value of 100 KiB on the command line",
         false,
         "",
         {"--seed", std::string(100 * 1024, '7')},
         " bytes left out) ..."},
    };
    for (const BadInput& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the window options the binary cannot be expected to give these messages, so the
        // case is passed over and the rest of the table still runs.
        if (c.window && !window_) continue;
        TempFolder home;
        const fs::path file = home.path() / "input";
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(a == "FILE" ? file.string() : a);
        if (!c.fileBytes.empty()) writeFile(file, c.fileBytes);
        GameProcess game(binary_, args, home.path());
        EXPECT_EQ(game.finish(std::chrono::seconds(60)), 2);
        const std::string said = c.onStdout ? game.output() : game.errors();
        std::string want = c.said;
        // Replaces the first FILE in the expected text, which is enough while a message names its
        // file once. The path is known only now because each case has its own temporary home.
        if (std::size_t at = want.find("FILE"); at != std::string::npos) want.replace(at, 4, file.string());
        EXPECT_THAT(said, HasSubstr(want)) << said.substr(0, 2000);
        // Bounds the whole of stderr, path and wording included, so it also fails if a 3 MiB line
        // is quoted correctly but at full length.
        EXPECT_LT(said.size(), 2048u) << "the message is as long as the value";
        // The unsigned type keeps bytes from 0x80 up positive, so ff is reported as 255 and not as
        // -1. Tabs, escape characters and carriage returns fail here as well; newline is the one
        // control character let through.
        for (unsigned char ch : said) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << "raw byte " << int(ch);
    }
}

struct BigNumber {
    // Must hold at least the option and its value: the trace reads the first two elements.
    std::vector<std::string> args;
    bool window;
    const char* said;
};

TEST_F(MessagesRun, ANumberPastItsTypeIsRefusedAsGivenNeverWrapped) {
    // Most values are picked so that wrapping would yield something acceptable: 4294968016 is 2^32
    // + 720, a valid height; 4294967300 would become 4 samples; 18446744073709551617 is 2^64 + 1
    // and would become 1 frame; 4294967297 would become 1 battle. A wrapped value would thus start
    // a game and miss the exit code 2.
    const BigNumber cases[] = {
        {{"--size", "99999999999x1"}, true, "--size: each side must be between 64 and 16384 pixels, not 99999999999x1"},
        {{"--size", "1280x4294968016"},
         true,
         "--size: each side must be between 64 and 16384 pixels, not 1280x4294968016"},
        {{"--msaa", "4294967300"}, true, "--msaa: must be a whole number from 0 to 16, not \"4294967300\""},
        {{"--window-frames", "99999999999999999999"},
         true,
         "--window-frames: must be a whole number from 1 to 9223372036854775807, not \"99999999999999999999\""},
        {{"--frames", "18446744073709551617"},
         false,
         "--frames: must be a whole number of frames, 0 or more, not \"18446744073709551617\""},
        {{"--seed", "18446744073709551616"},
         false,
         "--seed: must be a whole number from 0 to 18446744073709551615, not \"18446744073709551616\""},
        {{"--autoplay", "4294967297"}, false, "--autoplay: Value 4294967297 not in range 1 to 1000000"},
    };
    for (const BigNumber& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        if (c.window && !window_) continue;
        TempFolder home;
        std::vector<std::string> args = c.args;
        // Appended after the option under test, so the refusal has to concern that option;
        // ":memory:" is SQLite's name for a database that leaves no file.
        args.insert(args.end(), {"--store", ":memory:"});
        GameProcess game(binary_, args, home.path());
        EXPECT_EQ(game.finish(std::chrono::seconds(30)), 2) << game.errors();
        EXPECT_THAT(game.errors(), HasSubstr(c.said));
    }
}

struct LogPlace {
    const char* name;
    // Root ignores permission bits, so under root this case has to run the game as another user to
    // be refused at all. For an ordinary user the bits already apply and nothing is switched.
    bool asNobody;
    std::function<void(const fs::path& state)> make;  // makes XDG_STATE_HOME unusable
    const char* why;
};

TEST_F(MessagesRun, ALogFolderThatCannotBeMadeIsNamedWithWhy) {
    const LogPlace cases[] = {
        {"the state folder is a file", false, [](const fs::path& s) { writeFile(s, "x"); }, "Not a directory"},
        {"the state folder may not be written", true,
         [](const fs::path& s) {
             fs::create_directories(s);
             // Mode 0555 allows reading and entering but not creating entries, so making the
             // treadstorm folder inside fails. The folder has to be created before its write
             // permission goes.
             chmod(s.c_str(), 0555);
         },
         "Permission denied"},
    };
    for (const LogPlace& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        const fs::path state = home.path() / "state";
        c.make(state);
        ts::test::GameOptions options;
        if (c.asNobody && geteuid() == 0) {
            // Hands over the home folder itself but not the state folder in it, which stays
            // root's, so the child meets its 0555 as a stranger. If chown fails, the skip ends the
            // whole test, not just this case.
            if (chown(home.path().c_str(), kNobody, kNobody) != 0) GTEST_SKIP() << "cannot hand the folder over";
            options.user = kNobody;
        }
        GameProcess game(binary_, {"--headless", "--frames", "3", "--store", ":memory:"}, home.path(), options);
        // An unusable log is no reason to stop: the three frames run and the exit code is 0, with
        // the complaint on stderr.
        EXPECT_EQ(game.finish(std::chrono::seconds(60)), 0) << game.errors();
        const fs::path log = state / "treadstorm" / "treadstorm.log";
        EXPECT_THAT(game.errors(), HasSubstr("Log: cannot write " + log.string() + " (cannot make its folder " +
                                             (state / "treadstorm").string() + ": " + c.why + ")"));
        // Guards against reporting the wrong failure: opening the log inside a folder that was not
        // made gives "No such file or directory", which would hide the real reason, the refused
        // mkdir.
        EXPECT_THAT(game.errors(), Not(HasSubstr("No such file")));
    }
}

TEST_F(MessagesRun, CopiesSharingOneLogKeepItWithinItsSize) {
    TempFolder home;
    std::vector<std::unique_ptr<GameProcess>> copies;
    // Free-mode battles log a line a frame: together about 1.5 MB, more than the file's 1 MiB.
    for (int i = 0; i < 3; ++i)
        copies.push_back(
            std::make_unique<GameProcess>(binary_,
                                          std::vector<std::string>{"--headless", "--autoplay", "20", "--seed",
                                                                   std::to_string(i + 1), "--store", ":memory:"},
                                          home.path()));
    for (auto& c : copies) EXPECT_EQ(c->finish(), 0) << c->errors();
    const fs::path log = home.path() / "state/treadstorm/treadstorm.log";
    // Proves that the log was rolled over; without that the size checks below would show nothing.
    // It is an ASSERT because file_size and readFile throw on a missing file.
    ASSERT_TRUE(fs::exists(log.string() + ".1")) << "the copies together should have filled the file";
    // Allows each of the three copies one line of up to 200 bytes written after another copy
    // filled the file: 1048576 + 600 = 1049176 bytes at most.
    constexpr std::uintmax_t kLimit = 1024 * 1024, kLastLines = 3 * 200;  // what a copy may add before it looks
    EXPECT_LE(fs::file_size(log), kLimit + kLastLines);
    EXPECT_LE(fs::file_size(log.string() + ".1"), kLimit + kLastLines);
    // Every line whole: each was one append.
    for (const fs::path& f : {log, fs::path(log.string() + ".1")}) {
        const std::string text = readFile(f);
        // Must stop the test on an empty file, since back() on an empty string is undefined.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // If text and newline were written separately, another copy could write in between and two
        // newlines could end up side by side.
        EXPECT_EQ(text.find("\n\n"), std::string::npos);
    }
}

}  // namespace
}  // namespace reliability
