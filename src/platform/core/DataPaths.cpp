// Where the stored-settings database lives (an explicit override, the XDG data folder, or the
// home folder, with the folder created on the way) and where the log file goes.
#include "platform/core/DataPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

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

// An XDG base folder from the environment, or the home folder's default for it. A relative
// value is invalid by the XDG rules (it would move with the working folder) and is ignored.
std::filesystem::path xdgFolder(const char* variable, const char* homeDefault) {
    std::filesystem::path xdg = env(variable);
    return (!xdg.empty() && xdg.is_absolute()) ? xdg : homeFolder() / homeDefault;
}

}  // namespace

std::filesystem::path defaultLogPath() {
    return xdgFolder("XDG_STATE_HOME", ".local/state") / "treadstorm" / "treadstorm.log";
}

bool storeNamedByEnvironment() { return !env("TREADSTORM_STORE").empty(); }

std::filesystem::path defaultStorePath() {
    std::filesystem::path file;
    if (std::string explicitFile = env("TREADSTORM_STORE"); !explicitFile.empty()) {
        file = explicitFile;
    } else {
        file = xdgFolder("XDG_DATA_HOME", ".local/share") / "treadstorm" / "settings.db";
    }
    if (file.has_parent_path()) {
        std::error_code ec;
        createPrivateFolders(file.parent_path(), ec);
    }
    return file;
}

bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& ec) {
    ec.clear();
    if (folder.empty() || std::filesystem::is_directory(folder, ec)) return true;
    const std::filesystem::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !createPrivateFolders(parent, ec)) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        ec = std::error_code(errno, std::generic_category());
        return false;
    }
    return true;
}

}  // namespace ts
