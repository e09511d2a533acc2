// The game's command line and its top-level run modes: a window, a headless run of N frames,
// the automated player, and the scenario runner, each on a host with the game's build list. The
// game's own runs log to a file under the XDG state folder and show only warnings and errors on
// the terminal (--verbose: every line). Exit codes: 0 done, 1 a run that did not finish as
// asked, 2 refused (bad values, a store that is not the game's or is in use, data that cannot
// be loaded), 3 progress not saved.
#include "host/App.h"

#include "common/Scenes.h"
#include "host/AutoPlayer.h"
#include "platform/app/GameHost.h"
#include "platform/app/ScenarioRunner.h"
#include "platform/core/DataPaths.h"
#include "platform/core/Printable.h"
#include "platform/core/SqliteSettingsStore.h"
#include "platform/serial/SceneFiles.h"
#ifdef TS_WINDOW
#include "platform/app/window/WindowHost.h"
#endif

#include <CLI/CLI.hpp>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace ts;

namespace {

// Every line the game itself writes to stderr says whose it is.
constexpr const char* kErrorPrefix = "treadstorm: ";

// The command line's refusals, in one line like the game's other errors.
std::string parseFailure(const CLI::App*, const CLI::Error& e) {
    return kErrorPrefix + printable(e.what(), 1000) + " (treadstorm --help lists the options)\n";
}

// A scenario file: its output on stdout, the line of a step that cannot be carried out on
// stderr (it ends the run).
int runScenarioCommand(const std::string& file, const std::string& store) {
    HostConfig config = HostConfig::forScenes(gameBuildList());
    config.echoPrefix = kErrorPrefix;
    std::ostringstream errors;
    int code = runScenarioFile(std::move(config), file, store, std::cout, errors);
    std::cout.flush();
    std::istringstream lines(errors.str());
    for (std::string line; std::getline(lines, line);) std::cerr << kErrorPrefix << line << "\n";
    return code;
}

std::uint64_t clockSeed() {
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

int runHeadless(HostConfig config, long frames) {
    GameHost host(std::move(config));
    host.start();
    for (long i = 0; frames < 0 || i < frames; ++i)
        if (!host.step()) break;
    // What could not be saved is named by the store as it closes.
    return host.world().store().saveNow() ? 0 : kExitNotSaved;
}

std::string checkFrames(const std::string& text) {
    long v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end || v < 0)
        return "must be a whole number of frames, 0 or more, not \"" + text + "\"";
    return "";
}

// A seed is a whole number from 0 to 2^64 - 1, written in decimal digits only.
std::string checkSeed(const std::string& text) {
    std::uint64_t v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || text[0] == '-' || text[0] == '+' || ec != std::errc() || ptr != end)
        return "must be a whole number from 0 to 18446744073709551615, not \"" + text + "\"";
    return "";
}

// What the command line asked for.
struct Request {
    bool headless = false, verbose = false;
    long frames = -1;
    std::string store, seedText;
    std::vector<std::string> ads;
    int autoplay = 0;
#ifdef TS_WINDOW
    WindowOptions window;
#endif
    std::string scenarioFile, scenarioStore;
    CLI::App* scenario = nullptr;  // parsed: run a scenario file
};

void describeOptions(CLI::App& cli, Request& r) {
    cli.failure_message(parseFailure);
    cli.set_version_flag("--version", std::string("treadstorm ") + TS_VERSION, "Print the game's version and exit");
    cli.add_flag("--headless", r.headless, "Run without a window (null renderer, silent audio, fixed time step)");
    cli.add_option("--seed", r.seedText, "Seed of the game's random generator, 0 to 2^64-1 (default: from the clock)")
        ->check(checkSeed)
        ->type_name("N");
    cli.add_option("--store", r.store,
                   "Stored-settings file (default: $TREADSTORM_STORE, else $XDG_DATA_HOME/treadstorm/settings.db; "
                   ":memory: for none). One running copy of the game at a time may use a store");
    cli.add_option("--frames", r.frames, "Run this many frames headless, then exit")
        ->check(checkFrames)
        ->type_name("N");
    cli.add_flag("--verbose", r.verbose,
                 "Print every log line on the terminal (default: only warnings and errors; every line goes to "
                 "$XDG_STATE_HOME/treadstorm/treadstorm.log)");
    cli.add_option("--autoplay", r.autoplay,
                   "Play N battles with the automated player, headless, and print their progress")
        ->check(CLI::Range(1, 1000000));
    cli.add_option("--ads", r.ads, "Script the simulated ad network: KEY=VALUE (repeatable)");
    cli.footer(
        "Exit codes: 0 done; 1 a run that did not finish as asked; 2 refused (a bad value, a store that is not "
        "the game's or that another running copy uses, data that cannot be loaded); 3 progress could not be "
        "saved (what was lost is on stderr).");
#ifdef TS_WINDOW
    addWindowOptions(cli, r.window);
#endif
    r.scenario = cli.add_subcommand("scenario", "Run a scenario file against the real game, headless");
    r.scenario->add_option("file", r.scenarioFile, "The scenario file")->required();
    r.scenario->add_option("--store", r.scenarioStore,
                           "Use the real SQLite store at this path (default: a fresh in-memory store)");
}

HostConfig gameConfig(const Request& r, bool seedGiven) {
    HostConfig config;
    config.buildList = gameBuildList();
    config.assets = findAssetsRoot();  // before any window opens: a missing data folder is reported, not shown
    config.store = r.store;
    config.seed = seedGiven ? std::stoull(r.seedText) : clockSeed();
    config.ads = r.ads;
    config.echoLog = r.verbose;
    config.echoProblems = true;
    config.echoPrefix = kErrorPrefix;
    config.logFile = defaultLogPath();
    return config;
}

int runRequest(const Request& r, bool seedGiven) {
    if (r.scenario->parsed()) return runScenarioCommand(r.scenarioFile, r.scenarioStore);
    HostConfig config = gameConfig(r, seedGiven);
    if (r.autoplay > 0) return runAutoplay(config, r.autoplay, std::cout);
    if (r.headless || r.frames >= 0) return runHeadless(config, r.frames);
#ifdef TS_WINDOW
    return runWindow(config, r.window);
#else
    return runHeadless(config, r.frames);
#endif
}

// A run refused before or as it started: one line on stderr, exit 2.
int refused(const std::exception& e) {
    std::cerr << kErrorPrefix;
    if (const auto* store = dynamic_cast<const StoreRefused*>(&e))
        std::cerr << printable(e.what(), 1000)
                  << (store->inUse() ? "; close that copy first, or choose another file with --store PATH"
                                     : "; choose another file with --store PATH (or TREADSTORM_STORE)");
    else if (dynamic_cast<const SceneLoadError*>(&e))
        std::cerr << "cannot load the game's data: " << printable(e.what(), 1000);
    else std::cerr << printable(e.what(), 1000);
    std::cerr << "\n";
    return 2;
}

}  // namespace

int runApp(int argc, char** argv) {
    CLI::App cli{"Treadstorm: drive, aim and fire against the swarm.", "treadstorm"};
    Request request;
    describeOptions(cli, request);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version are not errors; every refused value is a 2, as elsewhere.
        return cli.exit(e) == 0 ? 0 : 2;
    }
    try {
        return runRequest(request, cli.count("--seed") > 0);
    } catch (const std::exception& e) {
        return refused(e);
    }
}
