// Where the game keeps its files on this machine: the stored-settings database, chosen from
// the environment (TREADSTORM_STORE, then the XDG data folder, then the home folder), and the
// log file (the XDG state folder, then the home folder); folders the game makes are its own.
#pragma once

#include <filesystem>
#include <system_error>

namespace ts {

// TREADSTORM_STORE when set and non-empty; else $XDG_DATA_HOME/treadstorm/settings.db; else
// ~/.local/share/treadstorm/settings.db. The folder is created when missing (a failure to
// create it is left to the store, which reports it when it cannot open the file).
std::filesystem::path defaultStorePath();
// Whether defaultStorePath() is one the player chose (TREADSTORM_STORE) rather than the
// game's own place in the data folder.
bool storeNamedByEnvironment();

// Makes `folder` and every missing folder above it readable by the user alone (0700), as the
// XDG rules ask of the folders a program makes there; a folder that exists keeps its mode.
// False (with `ec`) when one cannot be made.
bool createPrivateFolders(const std::filesystem::path& folder, std::error_code& ec);

// $XDG_STATE_HOME/treadstorm/treadstorm.log; else ~/.local/state/treadstorm/treadstorm.log.
// Nothing is created here: the log file makes its folder.
std::filesystem::path defaultLogPath();

}  // namespace ts
