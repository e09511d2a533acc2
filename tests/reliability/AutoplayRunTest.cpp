// The automated player where it cannot play: a menu it cannot drive stops the run with a
// message naming what is missing (and the summary still printed), and the command line
// refuses a battle count that is not a positive number.
#include "AutoplaySupport.h"

#include "platform/app/AutoPlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace autoplay_test {
namespace {

TEST(AutoplayRun, AMenuWithoutItsControllerStopsTheRunWithAClearMessage) {
    TempFolder dir;
    fs::create_directories(dir.path() / "scenes");
    std::ofstream(dir.path() / "scenes/Menu.json") << R"({"objects": [{"name": "Canvas"}]})";
    ts::HostConfig config = hostConfig(1);
    config.assets = dir.path();
    ts::GameHost host(config);
    ts::AutoplayOptions options;
    options.battles = 2;
    ts::AutoPlayer player(host, options);
    std::ostringstream out;
    EXPECT_EQ(player.run(out), 2);
    EXPECT_NE(out.str().find("autoplay: cannot go on: the Menu scene has no MenuManager\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("autoplay: 0 battles"), std::string::npos) << out.str();
    EXPECT_TRUE(player.reports().empty());
}

TEST(AutoplayRun, TheCommandLineRefusesABattleCountThatIsNotPositive) {
    const char* binary = std::getenv("TS_BINARY");
    if (!binary || !*binary) GTEST_SKIP() << "TS_BINARY names the game binary (ctest sets it)";
    for (const char* count : {"0", "-3", "many"}) {
        SCOPED_TRACE(count);
        std::string command = std::string(binary) + " --headless --store :memory: --autoplay " + count + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        std::array<char, 512> buf{};
        while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
        int status = pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << output;
        EXPECT_NE(output.find("--autoplay"), std::string::npos) << output;
        EXPECT_EQ(output.find("battle 1/"), std::string::npos) << output;
    }
}

}  // namespace
}  // namespace autoplay_test
