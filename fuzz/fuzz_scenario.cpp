// Fuzz target: bytes as a scenario file, run by the real scenario runner against the fuzz
// assets' three small scenes with an in-memory store and a budget of frames, so that no
// input runs for long. Exit codes 1 and 2 are the expected answers to bad scenarios; a crash,
// a hang, a leak or an exception out of the runner is a finding.
#include "platform/app/ScenarioRunner.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace {

constexpr std::uint64_t kFrameBudget = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ts::HostConfig config;
    // The fuzz assets' scenes, by build index, named as the game names its own.
    config.buildList = {
        {"Menu", "scenes/Menu.json"}, {"Battlefield", "scenes/Battlefield.json"}, {"GameOver", "scenes/GameOver.json"}};
    config.assets = TS_FUZZ_ASSETS;
    config.store = ":memory:";
    config.echoLog = false;
    ts::ScenarioRunner runner(config);
    runner.setFrameBudget(kFrameBudget);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    runner.run(in, out);
    return 0;
}
