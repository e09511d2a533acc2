// Every file the real binary reads from outside, given something that is not a file of its
// kind: a folder, a device that never ends, a FIFO no one writes, a socket, a file past its
// kind's size. Each is refused at once (never waited on, never read until memory runs out)
// with exit 2 and a message naming the path and what is there; and a data folder whose
// templates multiply (nine, each placing ten of the next) is refused with the cap on objects.
#include "Reliability.h"

#include "support/GameProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <functional>

namespace reliability {
namespace {

using ::testing::HasSubstr;
using ts::test::GameProcess;
using Clock = std::chrono::steady_clock;

// What is put at the path, and how the message names it.
struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;  // empty: the path is /dev/zero itself
    std::string said;                           // for the files the game reads whole
    std::string saidForAStore;
};

// The socket made by the case that makes one, closed once the case is done.
int unixSocket = -1;

std::vector<Kind> kinds(std::uintmax_t mostBytes) {
    return {
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "it is a folder, not a file",
         "it is a folder"},
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "it is a FIFO (named pipe), not a file", "it is a FIFO (named pipe)"},
        {"a socket",
         [](const fs::path& p) {
             unixSocket = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             std::snprintf(a.sun_path, sizeof a.sun_path, "%s", p.c_str());
             ASSERT_EQ(bind(unixSocket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << p;
         },
         "it is a socket, not a file", "it is a socket"},
        {"/dev/zero", nullptr, "it is a device, not a file", "it is a device"},
        {"a file one byte past the size",
         [mostBytes](const fs::path& p) {
             std::ofstream(p, std::ios::binary).close();
             fs::resize_file(p, mostBytes + 1);  // sparse: no disk taken
         },
         "it is " + std::to_string(mostBytes + 1) + " bytes, more than ",
         "it is " + std::to_string((16u << 20) + 1) + " bytes"},
    };
}

// The scene loader says "this is a folder" where the other readers say "it is".
std::string loaderSays(const Kind& k) {
    bool kindOfThing = k.said.rfind("it is ", 0) == 0 && k.said.find(" bytes") == std::string::npos;
    return kindOfThing ? "this is " + k.said.substr(6) : k.said;
}

// One of the files the game reads, and how it is handed over.
struct Input {
    const char* name;
    std::uintmax_t mostBytes;
    bool window;  // an option of the window (refused before any window opens)
    // The arguments and environment that hand `path` over, given the test's home.
    std::function<std::vector<std::string>(const fs::path& path)> args;
    std::function<std::string(const fs::path& path, const Kind& kind)> message;
    bool onStdout = false;
    // Where the path goes: "" for the path itself; else a data folder is made with the file
    // at this place in it (and the path made there).
    const char* inAssets = "";
};

class InputFileRun : public ::testing::Test {
protected:
    void SetUp() override {
        binary_ = ts::test::gameBinaryPath();
        if (binary_.empty()) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    }
    std::string binary_;
};

TEST_F(InputFileRun, WhatIsNoFileOfItsKindIsRefusedAtOnceNamingThePathAndWhatIsThere) {
    const bool window = [&] {
        TempFolder home;
        GameProcess help(binary_, {"--help"}, home.path());
        help.finish();
        return help.output().find("--events") != std::string::npos;
    }();
    const Input inputs[] = {
        {"key bindings", 1u << 20, true,
         [](const fs::path& p) {
             return std::vector<std::string>{"--bindings", p.string()};
         },
         [](const fs::path& p, const Kind& k) { return "treadstorm: key bindings: " + p.string() + ": " + k.said; }},
        {"event script", 4u << 20, true,
         [](const fs::path& p) {
             return std::vector<std::string>{"--events", p.string()};
         },
         [](const fs::path& p, const Kind& k) { return "treadstorm: events: " + p.string() + ": " + k.said; }},
        {"scenario file", 4u << 20, false,
         [](const fs::path& p) {
             return std::vector<std::string>{"scenario", p.string()};
         },
         [](const fs::path& p, const Kind& k) { return "treadstorm: ERROR line 0: " + p.string() + ": " + k.said; }},
        {"store", 16u << 20, false,
         [](const fs::path& p) {
             return std::vector<std::string>{"--headless", "--frames", "3", "--store", p.string()};
         },
         [](const fs::path& p, const Kind& k) {
             return "treadstorm: cannot use " + p.string() + " for the stored settings: " + k.saidForAStore;
         }},
        {"scene file", 16u << 20, false,
         [](const fs::path&) {
             return std::vector<std::string>{"--headless", "--frames", "3"};
         },
         [](const fs::path&, const Kind& k) {
             return "treadstorm: cannot load the game's data: scenes/Menu.json: " + loaderSays(k);
         },
         false, "scenes/Menu.json"},
        {"template file", 16u << 20, false,
         [](const fs::path&) {
             return std::vector<std::string>{"--headless", "--frames", "3"};
         },
         [](const fs::path&, const Kind& k) {
             return "treadstorm: cannot load the game's data: scenes/Menu.json: object \"[0]\": template "
                    "\"templates/T.json\": " +
                    loaderSays(k);
         },
         false, "templates/T.json"},
    };
    for (const Input& in : inputs) {
        if (in.window && !window) continue;  // a build without the window has no such option
        for (const Kind& kind : kinds(in.mostBytes)) {
            SCOPED_TRACE(std::string(in.name) + " given " + kind.name);
            TempFolder home;
            ts::test::GameOptions options;
            fs::path path = "/dev/zero";
            if (*in.inAssets) {
                const fs::path assets = home.path() / "assets";
                writeFile(assets / "scenes/Menu.json", R"({"objects": [{"template": "templates/T.json"}]})");
                writeFile(assets / "scenes/Battlefield.json", R"({"objects": []})");
                writeFile(assets / "scenes/GameOver.json", R"({"objects": []})");
                fs::create_directories(assets / "templates");
                path = assets / in.inAssets;
                fs::remove(path);
                if (!kind.make) fs::create_symlink("/dev/zero", path);
                options.env.emplace_back("TREADSTORM_ASSETS", assets.string());
            } else if (kind.make) {
                path = home.path() / "given";
            }
            if (kind.make) kind.make(path);
            auto started = Clock::now();
            GameProcess game(binary_, in.args(path), home.path(), options);
            EXPECT_EQ(game.finish(std::chrono::seconds(60)), 2) << game.output() << game.errors();
            EXPECT_LT(Clock::now() - started, std::chrono::seconds(20));
            const std::string said = in.onStdout ? game.output() : game.errors();
            EXPECT_THAT(said, HasSubstr(in.message(path, kind))) << said.substr(0, 2000);
            EXPECT_LT(said.size(), 4096u);
            if (unixSocket >= 0) close(unixSocket);
            unixSocket = -1;
        }
    }
}

TEST_F(InputFileRun, TemplatesThatMultiplyAreRefusedAtTheCapOnObjects) {
    TempFolder home;
    const fs::path assets = home.path() / "assets";
    // T1 is one object; each T(k) places ten of T(k-1): T9 would be a thousand million.
    writeFile(assets / "templates/T1.json", R"({"name": "Leaf"})");
    for (int k = 2; k <= 9; ++k) {
        std::string children;
        for (int i = 0; i < 10; ++i)
            children +=
                std::string(i ? ", " : "") + R"({"template": "templates/T)" + std::to_string(k - 1) + R"(.json"})";
        writeFile(assets / ("templates/T" + std::to_string(k) + ".json"),
                  R"({"name": "T)" + std::to_string(k) + R"(", "children": [)" + children + "]}");
    }
    writeFile(assets / "scenes/Menu.json", R"({"objects": [{"template": "templates/T9.json"}]})");
    writeFile(assets / "scenes/Battlefield.json", R"({"objects": []})");
    writeFile(assets / "scenes/GameOver.json", R"({"objects": []})");
    ts::test::GameOptions options;
    options.env.emplace_back("TREADSTORM_ASSETS", assets.string());
    auto started = Clock::now();
    GameProcess game(binary_, {"--headless", "--frames", "3", "--store", ":memory:"}, home.path(), options);
    EXPECT_EQ(game.finish(std::chrono::seconds(120)), 2) << game.errors();
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
    EXPECT_THAT(game.errors(), HasSubstr("treadstorm: cannot load the game's data: "));
    EXPECT_THAT(game.errors(), HasSubstr("the load would make more than 100000 objects"));
}

}  // namespace
}  // namespace reliability
