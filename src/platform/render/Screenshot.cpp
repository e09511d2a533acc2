// Screenshots: checks, the folder, and the PNG encoder.
#include "platform/render/Screenshot.h"

#include <stb_image_write.h>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace ts {

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "screenshot " + file.string() + ": the picture is not " + std::to_string(width) + " x " +
                std::to_string(height) + " RGBA pixels";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = "screenshot " + file.string() + ": cannot make the folder: " + ec.message();
        return false;
    }
    // Encoded in memory and written here, where every short write is seen: the encoder's own
    // file writing ignores them, and a full disk would leave an empty picture without a word.
    std::string png;
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        error = "screenshot " + file.string() + ": the picture cannot be encoded";
        return false;
    }
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "screenshot " + file.string() + ": cannot write the file (" + std::strerror(errno) + ")";
        return false;
    }
    std::size_t done = 0;
    int e = 0;
    while (done < png.size()) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && e == 0) e = errno;
    if (e != 0) {
        ::unlink(file.c_str());  // a cut picture would pass for a picture
        error = "screenshot " + file.string() + ": cannot write the file (" + std::strerror(e) + "); nothing was kept";
        return false;
    }
    return true;
}

}  // namespace ts
