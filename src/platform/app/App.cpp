// The command line and the top-level run modes: a window, a headless run of N frames, the
// automated player, and the scenario runner.
#include "platform/app/App.h"

#include "platform/app/AutoPlayer.h"
#include "platform/app/GameHost.h"
#include "platform/app/ScenarioRunner.h"
#include "platform/serial/SceneFiles.h"
#ifdef TS_WINDOW
#include "platform/app/window/WindowHost.h"
#endif

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace ts {

namespace {

// Ticks of the steady clock since its own epoch: runs started at different moments get different
// seeds, but the value has no calendar meaning.
std::uint64_t clockSeed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// A negative count runs until the game asks to quit, and 0 loads the first scene without running a
// frame. A quit is seen only after step() has run its frame, so the frame that asked to quit still
// runs in full. Both endings return 0.
int runHeadless(HostConfig config, long frames) {
    GameHost host(std::move(config));
    host.start();
    for (long i = 0; frames < 0 || i < frames; ++i)
        if (!host.step()) break;
    return 0;
}

}  // namespace

int runApp(int argc, char** argv) {
    CLI::App cli{"Treadstorm: drive, aim and fire against the swarm.", "treadstorm"};
    bool headless = false;
    long frames = -1;
    std::string store;
    std::uint64_t seed = 0;
    std::vector<std::string> ads;
    int autoplay = 0;
    cli.set_version_flag("--version", std::string("treadstorm ") + TS_VERSION, "Print the game's version and exit");
    cli.add_flag("--headless", headless, "Run without a window (null renderer, silent audio, fixed time step)");
    cli.add_option("--seed", seed, "Seed of the game's random generator (default: from the clock)");
    cli.add_option("--store", store, "Stored-settings file (default: the user's data folder; :memory: for none)");
    cli.add_option("--frames", frames, "Run this many frames, then exit 0");
    cli.add_option("--autoplay", autoplay, "Play N battles with the automated player, headless, and print their progress")
        ->check(CLI::Range(1, 1000000));
    cli.add_option("--ads", ads, "Script the simulated ad network: KEY=VALUE (repeatable)");
#ifdef TS_WINDOW
    WindowOptions window;
    addWindowOptions(cli, window);
#endif

    std::string scenarioFile, scenarioStore;
    CLI::App* scenario = cli.add_subcommand("scenario", "Run a scenario file against the real game, headless");
    scenario->add_option("file", scenarioFile, "The scenario file")->required();
    scenario->add_option("--store", scenarioStore, "Use the real SQLite store at this path (default: a fresh in-memory store)");

    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version as well as for bad arguments; exit() prints the
        // matching text and returns the code, which is 0 for those two.
        return cli.exit(e);
    }

    try {
        // This branch comes before the HostConfig is filled, so a --seed or --store given ahead of
        // the subcommand does not reach the scenario.
        if (scenario->parsed()) return runScenarioFile(scenarioFile, scenarioStore, std::cout);

        HostConfig config;
        config.assets = findAssetsRoot();  // before any window opens: a missing data folder is reported, not shown
        config.store = store;
        // Counting the option instead of testing its value keeps an explicit --seed 0 as seed 0.
        config.seed = cli.count("--seed") ? seed : clockSeed();
        config.ads = ads;
        // The order decides between options: --autoplay wins over --headless and --frames, and
        // --frames alone is enough to run without a window.
        if (autoplay > 0) return runAutoplay(config, autoplay, std::cout);
        if (headless || frames >= 0) return runHeadless(config, frames);
#ifdef TS_WINDOW
        return runWindow(config, window);
#else
        return runHeadless(config, frames);
#endif
    } catch (const SceneLoadError& e) {
        std::cerr << "treadstorm: cannot load the game's data: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "treadstorm: " << e.what() << "\n";
        return 2;
    }
}

}  // namespace ts
