// Finding the game's data: an explicit folder from the environment wins and is never
// second-guessed; otherwise only places fixed relative to the binary are tried.
#include "platform/app/AssetsRoot.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace ts {

namespace fs = std::filesystem;

namespace {

bool holdsData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "scenes", ec);
}

}  // namespace

std::string AssetsSearch::error() const {
    if (!found.empty()) return {};
    std::string msg = "cannot find the game's data (its scenes/ and templates/ folders): ";
    if (fromEnvironment) {
        msg += "TREADSTORM_ASSETS is " + looked.front().string() + ", which has no scenes/ folder";
        return msg;
    }
    if (looked.empty()) {
        msg += "the running binary's folder cannot be read";
    } else {
        msg += "looked in ";
        for (std::size_t i = 0; i < looked.size(); ++i) {
            if (i > 0) msg += i + 1 == looked.size() ? " and " : ", ";
            msg += looked[i].string();
        }
    }
    msg += "; set TREADSTORM_ASSETS to the folder that holds them";
    return msg;
}

AssetsSearch searchAssets(const char* environment, const fs::path& binaryDir) {
    AssetsSearch s;
    if (environment && *environment) {
        // The player named a folder: use it or say why not, never fall back behind their back.
        s.fromEnvironment = true;
        s.looked.push_back(environment);
        if (holdsData(environment)) s.found = environment;
        return s;
    }
    if (binaryDir.empty()) return s;
    // Installed: PREFIX/bin/treadstorm with PREFIX/share/treadstorm. Build tree: the build
    // writes an `assets` link beside the binary to the source tree's assets/.
    for (fs::path dir : {binaryDir.parent_path() / "share" / "treadstorm", binaryDir / "assets"}) {
        s.looked.push_back(dir);
        if (holdsData(dir)) {
            s.found = dir;
            break;
        }
    }
    return s;
}

fs::path runningBinaryDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path findAssetsRoot() {
    AssetsSearch s = searchAssets(std::getenv("TREADSTORM_ASSETS"), runningBinaryDir());
    if (s.found.empty()) throw std::runtime_error(s.error());
    return s.found;
}

}  // namespace ts
