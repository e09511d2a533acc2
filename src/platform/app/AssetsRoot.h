// Where the game's data (the scenes/ and templates/ folders) is on this machine: the folder
// $TREADSTORM_ASSETS names, else beside the running binary - ../share/treadstorm for an
// installed bin/, or the `assets` link that the build writes beside a build-tree binary. No
// path is compiled in, so a copied binary never quietly reads some build tree's data.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ts {

struct AssetsSearch {
    std::filesystem::path found;                // empty when no place held the data
    std::vector<std::filesystem::path> looked;  // every place tried, in order
    bool fromEnvironment = false;               // the place was $TREADSTORM_ASSETS
    // A message naming where it looked (empty when found).
    std::string error() const;
};

// The search itself, from the value of $TREADSTORM_ASSETS (null or empty: unset) and the
// folder of the running binary. A folder holds the data when it has a scenes/ folder.
AssetsSearch searchAssets(const char* environment, const std::filesystem::path& binaryDir);

// The folder of the running binary (/proc/self/exe); empty when it cannot be read.
std::filesystem::path runningBinaryDir();

// searchAssets for this process; throws std::runtime_error with the search's message when the
// data is nowhere.
std::filesystem::path findAssetsRoot();

}  // namespace ts
