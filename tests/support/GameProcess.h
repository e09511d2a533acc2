// GameProcess: the real game binary run by a test in a home of its own - XDG_DATA_HOME,
// XDG_STATE_HOME and XDG_CONFIG_HOME in a temporary folder, so nothing reaches the real home
// - with its standard output read line by line as it comes, its standard error kept in a
// file, optionally as another user, and killed (with everything it started) at a deadline.
// Another user runs a copy of the binary and its data in a folder it may read: the build tree
// may sit in a folder only its owner can enter (a checkout under /root, a clone in a folder
// made by mktemp -d).
#pragma once

#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ts::test {

namespace fs = std::filesystem;

// The game binary ($TS_BINARY, which the test runner sets), or "" when it is not known.
inline std::string gameBinaryPath() {
    const char* b = std::getenv("TS_BINARY");
    return b && *b ? b : "";
}

struct GameOptions {
    std::vector<std::pair<std::string, std::string>> env;  // on top of the home's XDG folders
    std::optional<uid_t> user;                             // run as this user (and its group id)
};

class GameProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts `binary args...` with its XDG folders under `home`.
    GameProcess(const std::string& binary, const std::vector<std::string>& args, const fs::path& home,
                GameOptions options = {})
        : errors_(home / ("stderr-" + std::to_string(++runs()) + ".txt")) {
        const std::string program = options.user ? readableCopy(binary) : binary;
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            setpgid(0, 0);
            dup2(fds[1], STDOUT_FILENO);
            int err = open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (err >= 0) dup2(err, STDERR_FILENO);
            close(fds[0]);
            setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            unsetenv("TREADSTORM_STORE");
            unsetenv("TREADSTORM_ADS");
            for (const auto& [k, v] : options.env) setenv(k.c_str(), v.c_str(), 1);
            if (options.user && (setgid(*options.user) != 0 || setuid(*options.user) != 0)) _exit(126);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
    }
    ~GameProcess() {
        if (pid_ > 0 && !reaped_) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) close(fd_);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return pid_; }

    // The next line of standard output; empty once the output ended or the deadline passed.
    std::optional<std::string> nextLine(Clock::time_point deadline) {
        for (;;) {
            if (std::size_t nl = partial_.find('\n'); nl != std::string::npos) {
                std::string line = partial_.substr(0, nl);
                partial_.erase(0, nl + 1);
                lines_.push_back(line);
                return line;
            }
            if (fd_ < 0) return std::nullopt;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            char buf[4096];
            ssize_t n = read(fd_, buf, sizeof buf);
            if (n <= 0) {
                close(fd_);
                fd_ = -1;
                if (!partial_.empty()) partial_ += '\n';
                continue;
            }
            partial_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // Reads the rest of the output and waits for the end; killed at the deadline (then
    // timedOut()). The exit code, or -1 when it did not exit by itself.
    int finish(std::chrono::seconds limit = std::chrono::seconds(180)) {
        auto deadline = Clock::now() + limit;
        while (nextLine(deadline)) {
        }
        while (!reaped_) {
            if (waitpid(pid_, &status_, WNOHANG) == pid_) {
                reaped_ = true;
                break;
            }
            if (Clock::now() > deadline) {
                kill(-pid_, SIGKILL);
                kill(pid_, SIGKILL);
                waitpid(pid_, &status_, 0);
                reaped_ = true;
                timedOut_ = true;
                break;
            }
            usleep(20000);
        }
        pid_ = -1;
        return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    }
    // SIGKILL now; the lines already written stay readable.
    void killNow() {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        if (!reaped_) waitpid(pid_, &status_, 0);
        reaped_ = true;
        pid_ = -1;
        while (fd_ >= 0 && nextLine(Clock::now() + std::chrono::seconds(5))) {
        }
    }
    bool running() {
        if (pid_ <= 0 || reaped_) return false;
        if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
        return !reaped_;
    }

    bool timedOut() const { return timedOut_; }
    const std::vector<std::string>& lines() const { return lines_; }
    std::string output() const {
        std::string all;
        for (const std::string& l : lines_) all += l + "\n";
        return all;
    }
    std::string errors() const {
        std::ifstream in(errors_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    // The binary and the data folder beside it (the build tree's `assets` link, followed),
    // copied into a fresh folder that every user may enter and read.
    std::string readableCopy(const std::string& binary) {
        copy_.emplace("ts-game-copy");
        const fs::path& dir = copy_->path();
        fs::permissions(dir, fs::perms(0755));
        const fs::path program = dir / "treadstorm";
        fs::copy_file(binary, program);
        fs::permissions(program, fs::perms(0755));
        const fs::path data = fs::path(binary).parent_path() / "assets";
        if (fs::exists(data)) {
            fs::copy(fs::canonical(data), dir / "assets", fs::copy_options::recursive);
            for (const auto& e : fs::recursive_directory_iterator(dir / "assets"))
                fs::permissions(e.path(), e.is_directory() ? fs::perms(0755) : fs::perms(0644));
            fs::permissions(dir / "assets", fs::perms(0755));
        }
        return program.string();
    }

    static int& runs() {
        static int n = 0;
        return n;
    }

    std::optional<TempFolder> copy_;  // what another user runs
    fs::path errors_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    bool timedOut_ = false;
    bool reaped_ = false;
    int status_ = 0;
};

}  // namespace ts::test
