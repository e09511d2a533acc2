// Files the game is handed from outside - key bindings, event scripts, scenario files, scene
// and template files - read whole, each kind up to a size of its own. What is at the path is
// looked at before it is opened, so a folder, a device, a FIFO or a socket is refused at once
// (never waited on, never read for ever), and so is a file past its kind's size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ts {

struct InputFileKind {
    const char* name;  // "a key bindings file", in messages
    std::uintmax_t mostBytes;
};

inline constexpr InputFileKind kBindingsFile{"a key bindings file", 1u << 20};
inline constexpr InputFileKind kEventScriptFile{"an event script", 4u << 20};
inline constexpr InputFileKind kScenarioFile{"a scenario file", 4u << 20};
// The game's largest scene is about 0.4 MB.
inline constexpr InputFileKind kSceneFile{"a scene or template file", 16u << 20};

// What is wrong with the path as a file of this kind, before it is opened ("" when nothing
// is): "it is a folder, not a file", "it is 5242880 bytes, more than an event script may be
// (at most 4 MiB)", "it cannot be read (No such file or directory)".
std::string inputFileProblem(const std::filesystem::path& file, const InputFileKind& kind);

// The whole file, or nothing with the problem in `problem`.
std::optional<std::string> readInputFile(const std::filesystem::path& file, const InputFileKind& kind,
                                         std::string& problem);

}  // namespace ts
