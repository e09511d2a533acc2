// The scenario runner: `treadstorm scenario FILE` drives the real game headless from a text
// file of steps (docs/scenario-format.md): stored settings, scene loads, frames, clicks, held
// inputs, the ad network's script, operation calls, and expectations on fields, texts, active
// states and log lines. Exit 0: every step ran and held; 1: a failed expectation; 2: a file it
// cannot parse or a step it cannot carry out, with the line number.
#pragma once

#include "platform/app/GameHost.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

namespace ts {

class ScenarioRunner {
public:
    explicit ScenarioRunner(HostConfig config);
    ~ScenarioRunner();
    // Runs every step of `in`; results, prints and failures go to `out`.
    int run(std::istream& in, std::ostream& out);
    GameHost& host();
    // At most `frames` frames over the whole run (0, the default: no limit). A step that would
    // run past it stops the run as a step that cannot be carried out (exit 2): for feeding
    // the runner arbitrary text.
    void setFrameBudget(std::uint64_t frames);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The command: FILE on a host set up as `config` (its build list; seed 1, and the log echoed
// only with TREADSTORM_ECHO_LOG=1), with a fresh in-memory store, or the SQLite store at `store`.
int runScenarioFile(HostConfig config, const std::string& file, const std::string& store, std::ostream& out);

}  // namespace ts
