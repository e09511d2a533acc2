// Browser: the opener started with posix_spawnp, its argument vector built here (never a
// command line), and the finished opener reaped off the main thread, its exit told to the
// launch.
#include "platform/app/Browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <thread>

extern char** environ;

namespace ts {

namespace {

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Whether PATH holds an executable of that name; an empty PATH entry is the current folder.
bool onPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string_view rest(path);
    while (true) {
        std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace

bool Browser::displayAvailable() { return envSet("DISPLAY") || envSet("WAYLAND_DISPLAY"); }

std::shared_ptr<UrlLaunch> Browser::open(const std::string& url) {
    if (url.empty() || url.front() == '-' || url.find('\0') != std::string::npos) return nullptr;
    if (!displayAvailable() || !onPath(kOpener)) return nullptr;

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return nullptr;
    // The browser has no business reading the game's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string program = kOpener;
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, kOpener, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return nullptr;

    // The opener may stay until the browser closes; reap it whenever it ends, and tell how.
    auto launch = std::make_shared<UrlLaunch>();
    std::thread([pid, launch] {
        int status = 0;
        pid_t got = -1;
        while ((got = ::waitpid(pid, &status, 0)) == -1 && errno == EINTR) {
        }
        launch->finish(got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }).detach();
    return launch;
}

}  // namespace ts
