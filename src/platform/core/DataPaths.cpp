// Where the stored-settings database lives: an explicit override, the XDG data folder, or the
// home folder, with the folder created on the way.
#include "platform/core/DataPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace ts {
namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::filesystem::path homeFolder() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    // No HOME (some service launchers): the account's home from the user database.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return std::filesystem::current_path();
}

}  // namespace

std::filesystem::path defaultStorePath() {
    std::filesystem::path file;
    if (std::string explicitFile = env("TREADSTORM_STORE"); !explicitFile.empty()) {
        file = explicitFile;
    } else {
        // A relative XDG_DATA_HOME is invalid by the XDG rules: it would move the store with
        // the working folder, so it is ignored.
        std::filesystem::path xdg = env("XDG_DATA_HOME");
        std::filesystem::path base =
            (!xdg.empty() && xdg.is_absolute()) ? xdg : homeFolder() / ".local" / "share";
        file = base / "treadstorm" / "settings.db";
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    return file;
}

}  // namespace ts
