// Screenshots: PNG files of RGBA pixels (top row first), written with stb_image_write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ts {

// Writes the picture; false with the reason in `error` (wrong pixel count, a folder that
// cannot be made, a file that cannot be written).
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error);

}  // namespace ts
