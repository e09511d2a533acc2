// The scenario runner: `treadstorm scenario FILE` drives the real game headless from a text
// file of steps (docs/scenario-format.md): stored settings, scene loads, frames, clicks, held
// inputs, the ad network's script, operation calls, and expectations on fields, texts, active
// states and log lines. Exit 0: every step ran and held; 1: a failed expectation; 2: a file it
// cannot parse or a step it cannot carry out, with the line number. What the steps print and
// the failed expectation are the run's output; a step that cannot be carried out is an error.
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
    // Runs every step of `in`; prints, log lines and a failed expectation go to `out`, the
    // line of a step that cannot be carried out ("ERROR line N: ...") to `errors`.
    int run(std::istream& in, std::ostream& out, std::ostream& errors);
    // The same with everything in one stream.
    int run(std::istream& in, std::ostream& out) { return run(in, out, out); }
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
// only with TREADSTORM_ECHO_LOG=1), with a fresh in-memory store, or the SQLite store at `store`;
// `out` and `errors` as for ScenarioRunner::run.
int runScenarioFile(HostConfig config, const std::string& file, const std::string& store, std::ostream& out,
                    std::ostream& errors);

}  // namespace ts
