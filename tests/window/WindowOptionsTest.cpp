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
    // The first entry is the program name, which the parser does not read as an option. The other
    // pointers refer to strings in args, which lives until this function returns.
    std::vector<const char*> argv = {"treadstorm"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    // A refusal can come from two places: the parser throws on text it cannot read, and
    // checkWindowOptions judges the values once they are parsed.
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
        {{"--max-fps", "-1"}, "--max-fps: must be a whole number from 0 to 1000, not \"-1\""},
        {{"--max-fps", "1001"}, "--max-fps: must be a whole number from 0 to 1000, not \"1001\""},
        {{"--max-fps", "0x10"}, "--max-fps: must be a whole number from 0 to 1000, not \"0x10\""},
        {{"--msaa", "17"}, "--msaa: must be a whole number from 0 to 16, not \"17\""},
        {{"--window-frames", "0"}, "--window-frames: must be a whole number from 1 to 9223372036854775807, not \"0\""},
        // Past the type: refused, not cut to its largest value.
        {{"--window-frames", "99999999999999999999"},
         "--window-frames: must be a whole number from 1 to 9223372036854775807, not \"99999999999999999999\""},
        {{"--screenshot-every", "-2"}, "--screenshot-every: must be a whole number from 0 to 2147483647, not \"-2\""},
        {{"--size", "32x32"}, "the window size must be between 64 and 16384 pixels each way, not 32x32"},
        // Past an int: refused, not wrapped round to a size that passes.
        {{"--size", "99999999999x1"}, "--size: each side must be between 64 and 16384 pixels, not 99999999999x1"},
        {{"--size", "4294968576x720"}, "--size: each side must be between 64 and 16384 pixels, not 4294968576x720"},
    };
    for (const Case& c : cases) {
        WindowOptions o;
        EXPECT_EQ(check(c.args, o), c.message) << c.args[0] << " " << c.args[1];
    }
    WindowOptions o;
    EXPECT_NE(check({"--size", "big"}, o).find("expected WIDTHxHEIGHT"), std::string::npos);
    // Decimal, whatever its leading zeros.
    ASSERT_EQ(check({"--msaa", "010"}, o), "");
    EXPECT_EQ(o.msaa, 10);
}

}  // namespace
}  // namespace ts
