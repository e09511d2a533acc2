// Screenshots: checks, the folder, and the PNG encoder.
#include "platform/render/Screenshot.h"

#include <stb_image_write.h>

namespace ts {

// Checks the buffer, makes the folder, then encodes; each failure fills `error` and returns false.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    // Sides are tested first, since a negative one would convert to a huge size_t; a 2 x 2 picture
    // needs 16 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "screenshot " + file.string() + ": the picture is not " + std::to_string(width) + " x " +
                std::to_string(height) + " RGBA pixels";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // Still clear when the path has no parent or the folder already exists.
    if (ec) {
        error = "screenshot " + file.string() + ": cannot make the folder: " + ec.message();
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "screenshot " + file.string() + ": cannot write the file";
        return false;
    }
    return true;
}

}  // namespace ts
