// The window's command-line options as the game reads them: each option's value reaches the
// options, and what cannot be used is refused with a message naming the option.
#include "platform/app/window/WindowOptions.h"

#include <CLI/CLI.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ts {
namespace {

// The options after parsing `args` ("" when usable, else the message).
std::string check(std::vector<std::string> args, WindowOptions& o) {
    CLI::App cli;
    addWindowOptions(cli, o);
    std::vector<const char*> argv = {"treadstorm"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        cli.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        return e.what();
    }
    return checkWindowOptions(o);
}

TEST(WindowOptions, ValuesReachTheOptions) {
    WindowOptions o;
    ASSERT_EQ(check({"--size", "800x450", "--no-vsync", "--msaa", "0", "--fixed-step", "--max-fps", "30",
                     "--window-frames", "100", "--state-dump", "out/state.json", "--events", "play.events", "--gles"},
                    o),
              "");
    EXPECT_EQ(o.width, 800);
    EXPECT_EQ(o.height, 450);
    EXPECT_FALSE(o.vsync);
    EXPECT_EQ(o.msaa, 0);
    EXPECT_TRUE(o.msaaGiven);
    EXPECT_TRUE(o.fixedStep);
    EXPECT_EQ(o.maxFps, 30);
    EXPECT_EQ(o.frames, 100);
    EXPECT_EQ(o.stateDump, "out/state.json");
    EXPECT_EQ(o.events, "play.events");
    EXPECT_TRUE(o.gles);

    WindowOptions defaults;
    ASSERT_EQ(check({}, defaults), "");
    EXPECT_FALSE(defaults.fixedStep);
    EXPECT_FALSE(defaults.gles) << "the desktop profile first";
    EXPECT_EQ(defaults.maxFps, 0);
    EXPECT_TRUE(defaults.stateDump.empty());
    EXPECT_EQ(defaults.msaa, 4);
    EXPECT_FALSE(defaults.msaaGiven) << "4 samples unless the renderer draws on the processor";
}

TEST(WindowOptions, UnusableValuesAreRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--max-fps", "-1"}, "--max-fps must be between 0 and 1000, not -1"},
        {{"--max-fps", "1001"}, "--max-fps must be between 0 and 1000, not 1001"},
        {{"--msaa", "17"}, "--msaa must be between 0 and 16, not 17"},
        {{"--window-frames", "0"}, "--window-frames must be 1 or more"},
        {{"--screenshot-every", "-2"}, "--screenshot-every must be 0 or more, not -2"},
        {{"--size", "32x32"}, "the window size must be between 64 and 16384 pixels each way, not 32x32"},
    };
    for (const Case& c : cases) {
        WindowOptions o;
        EXPECT_EQ(check(c.args, o), c.message) << c.args[0] << " " << c.args[1];
    }
    WindowOptions o;
    EXPECT_NE(check({"--size", "big"}, o).find("expected WIDTHxHEIGHT"), std::string::npos);
}

}  // namespace
}  // namespace ts
