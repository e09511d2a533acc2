// Helpers for the tests that run the real game binary in a window under Xvfb: finding the
// binary and Xvfb, running a program with a time limit, and reading the PNG frames and the
// state dumps it saved.
#pragma once

#include "platform/core/Math.h"

#include <stb_image.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ts::test::window {

namespace fs = std::filesystem;

// A JSON file the game wrote (its --state-dump), or nothing when it is missing or cut short.
inline std::optional<nlohmann::json> readJson(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

inline fs::path testExeDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

// The game binary: $TS_BINARY (set by the test runner), else beside this test binary.
inline fs::path gameBinary() {
    if (const char* b = std::getenv("TS_BINARY"); b && *b) return b;
    return testExeDir() / "treadstorm";
}

inline fs::path sourceDir() {
    if (const char* s = std::getenv("TS_SOURCE_DIR"); s && *s) return s;
#ifdef TS_SOURCE_DIR
    return TS_SOURCE_DIR;
#else
    return fs::current_path();
#endif
}

inline fs::path fixtures() { return sourceDir() / "tests" / "window" / "fixtures"; }

inline std::optional<fs::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        fs::path p = fs::path(d) / name;
        if (::access(p.c_str(), X_OK) == 0) return p;
    }
    return std::nullopt;
}

// A fresh folder under the build folder for one test's frames and logs.
inline fs::path outputDir(const std::string& name) {
    fs::path dir = testExeDir() / "window-frames" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The fixture of a test that runs the game binary under Xvfb (`Base` a parameterised test's
// base where the test takes parameters): skipped where xvfb-run is missing.
template <class Base = ::testing::Test> class XvfbGameTest : public Base {
protected:
    void SetUp() override {
        xvfb_ = findOnPath("xvfb-run");
        if (!xvfb_) GTEST_SKIP() << "Xvfb (xvfb-run) is not installed";
        ASSERT_TRUE(fs::exists(gameBinary())) << gameBinary() << " is missing: build the treadstorm target";
    }
    std::optional<fs::path> xvfb_;
};

struct RunResult {
    int exitCode = -1;
    bool timedOut = false;
    std::string output;  // stdout and stderr together
    std::string log;     // the game's log file: every engine log line, where the terminal has the problems only
};

// Runs a program with extra environment variables, its output going to `log` and its XDG data
// and state folders beside it; kills it (and everything it started) after `timeout`.
inline RunResult run(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                     const fs::path& log, std::chrono::seconds timeout = std::chrono::seconds(240)) {
    RunResult r;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
        }
        // The game's data and log stay beside the run's output, out of the real home.
        ::setenv("XDG_DATA_HOME", (log.parent_path() / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (log.parent_path() / "state").c_str(), 1);
        for (auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        std::_Exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    while (true) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            r.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!r.timedOut && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    auto text = [](const fs::path& file) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    r.output = text(log);
    r.log = text(log.parent_path() / "state" / "treadstorm" / "treadstorm.log");
    return r;
}

// In a sanitizer build the window's system libraries (the software OpenGL driver, D-Bus)
// keep allocations past exit that the leak checker cannot tell from ours, so it is off for
// the window; every other check stays on, and the game's own leaks are checked headless.
inline std::string windowSanitizerOptions() {
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string opts = current && *current ? std::string(current) + ":" : "";
    return opts + "detect_leaks=0";
}

// Runs the game binary with `gameArgs` on a fresh Xvfb display with a screen of `screen`
// ("WIDTHxHEIGHTxDEPTH"), the sanitizer options above added to `env`. Test processes running
// side by side start their search for a free display at different numbers, and a display
// taken by another at the last moment is tried once more. The server does not reset when the
// game disconnects: the signal a reset sends xvfb-run can land in its clean-up and turn the
// game's exit code into xvfb-run's 5. `launcher` (such as env(1) with settings for the game
// alone, not the server) goes before the game binary.
inline RunResult runGameInXvfb(const fs::path& xvfb, const std::string& screen,
                               const std::vector<std::string>& gameArgs,
                               std::vector<std::pair<std::string, std::string>> env, const fs::path& log,
                               std::chrono::seconds timeout = std::chrono::seconds(240),
                               const std::vector<std::string>& launcher = {}) {
    env.emplace_back("ASAN_OPTIONS", windowSanitizerOptions());
    std::vector<std::string> args = {xvfb.string(), "-n", std::to_string(100 + ::getpid() % 800),
                                     "-a",          "-s", "-screen 0 " + screen + " -noreset"};
    args.insert(args.end(), launcher.begin(), launcher.end());
    args.push_back(gameBinary().string());
    args.insert(args.end(), gameArgs.begin(), gameArgs.end());
    RunResult r = run(args, env, log, timeout);
    if (!r.timedOut && r.exitCode != 0 && r.output.find("Xvfb failed to start") != std::string::npos)
        r = run(args, env, log, timeout);
    return r;
}

// A scripted run that repeats exactly: its own store, screenshots, settings and log in `out`,
// the game's data, a seed and the window's size ("WIDTHxHEIGHT"), without vsync or
// multisampling, on the fixed time step; `more` (the events file, what else) goes last.
struct ScriptedRun {
    std::string size = "800x450";
    std::string seed = "1";
    fs::path assets = sourceDir() / "assets";
    std::chrono::seconds timeout{300};
};
inline RunResult runScripted(const fs::path& xvfb, const fs::path& out, const std::vector<std::string>& more,
                             const ScriptedRun& run = {}) {
    std::vector<std::string> args{"--store", (out / "settings.db").string(), "--seed", run.seed, "--size", run.size};
    args.insert(args.end(), {"--no-vsync", "--msaa", "0", "--fixed-step", "--screenshot-dir", out.string()});
    args.insert(args.end(), more.begin(), more.end());
    return runGameInXvfb(xvfb, run.size + "x24", args,
                         {{"TREADSTORM_ASSETS", run.assets.string()}, {"XDG_CONFIG_HOME", (out / "config").string()}},
                         out / "output.txt", run.timeout);
}

struct Pixel {
    int r = 0, g = 0, b = 0;
};

class Picture {
public:
    bool load(const fs::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.c_str(), &w_, &h_, &n, 3);
        if (!data) return false;
        px_.assign(data, data + static_cast<std::size_t>(w_) * static_cast<std::size_t>(h_) * 3);
        stbi_image_free(data);
        return true;
    }
    int width() const { return w_; }
    int height() const { return h_; }
    Pixel at(int x, int y) const {
        std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w_) + static_cast<std::size_t>(x)) * 3;
        return {px_[i], px_[i + 1], px_[i + 2]};
    }
    // The spread of brightness over the whole picture: near 0 for a blank one.
    double brightnessSpread() const {
        double sum = 0, sq = 0;
        std::size_t n = 0;
        for (int y = 0; y < h_; y += 2)
            for (int x = 0; x < w_; x += 2) {
                Pixel p = at(x, y);
                double l = 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
                sum += l;
                sq += l * l;
                ++n;
            }
        double mean = sum / static_cast<double>(n);
        return std::sqrt(std::max(0.0, sq / static_cast<double>(n) - mean * mean));
    }
    // Mean of |a - b| per channel over a rectangle.
    double difference(const Picture& o, int x0, int y0, int x1, int y1) const {
        double d = 0;
        std::size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel a = at(x, y), b = o.at(x, y);
                d += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
                n += 3;
            }
        return n ? d / static_cast<double>(n) : 0;
    }
    double brightness(int x0, int y0, int x1, int y1) const {
        double s = 0;
        std::size_t n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = at(x, y);
                s += 0.3 * p.r + 0.59 * p.g + 0.11 * p.b;
                ++n;
            }
        return n ? s / static_cast<double>(n) : 0;
    }
    // The centre of the pixels within `tolerance` of a colour inside a rectangle, if any.
    std::optional<Vec2> centroidOf(Color c, int tolerance, int x0, int y0, int x1, int y1) const {
        double sx = 0, sy = 0;
        int n = 0;
        Pixel want{static_cast<int>(std::lround(c.r * 255)), static_cast<int>(std::lround(c.g * 255)),
                   static_cast<int>(std::lround(c.b * 255))};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Pixel p = at(x, y);
                if (std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
                    std::abs(p.b - want.b) <= tolerance) {
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        if (!n) return std::nullopt;
        return Vec2(static_cast<float>(sx / n), static_cast<float>(sy / n));
    }
    bool near(int x, int y, Color c, int tolerance) const {
        Pixel p = at(x, y);
        return std::abs(p.r - static_cast<int>(std::lround(c.r * 255))) <= tolerance &&
               std::abs(p.g - static_cast<int>(std::lround(c.g * 255))) <= tolerance &&
               std::abs(p.b - static_cast<int>(std::lround(c.b * 255))) <= tolerance;
    }

private:
    int w_ = 0, h_ = 0;
    std::vector<unsigned char> px_;
};

}  // namespace ts::test::window
