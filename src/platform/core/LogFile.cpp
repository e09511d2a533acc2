// The log file: opening (and its folder), appending a line at a time, rotating at the limit.
#include "platform/core/LogFile.h"

#include "platform/core/DataPaths.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ts {
namespace fs = std::filesystem;

LogFile::LogFile(fs::path file, std::uintmax_t limit) : file_(std::move(file)), limit_(limit < 2 ? 2 : limit) {
    std::error_code ec;
    if (file_.has_parent_path() && !fs::is_directory(file_.parent_path(), ec)) {
        createPrivateFolders(file_.parent_path(), ec);
    }
    openFile(error_);
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool LogFile::openFile(std::string& error) {
    // Not through a link someone left at the name, and never a FIFO that would block.
    fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st{};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        error = "it is not a regular file";
        return false;
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
    return true;
}

void LogFile::rotate() {
    std::error_code ec;
    fs::rename(file_, previousPath(), ec);
    if (ec) {
        // Cannot keep the older half: start the file over rather than grow past the limit.
        if (::ftruncate(fd_, 0) == 0) size_ = 0;
        return;
    }
    ::close(fd_);
    fd_ = -1;
    std::string error;
    openFile(error);
}

void LogFile::write(std::string_view line) {
    if (fd_ < 0) return;
    if (line.size() >= limit_) line = line.substr(0, static_cast<std::size_t>(limit_ - 1));
    if (size_ > 0 && size_ + line.size() + 1 > limit_) {
        rotate();
        if (fd_ < 0) return;
    }
    buffer_.assign(line);
    buffer_ += '\n';
    // A full disk or a vanished folder loses log lines, never the game.
    ssize_t n = ::write(fd_, buffer_.data(), buffer_.size());
    if (n > 0) size_ += static_cast<std::uintmax_t>(n);
}

}  // namespace ts
