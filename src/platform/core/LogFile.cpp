// The log file: opening (and its folder), appending a line at a time, rotating at the limit
// under a lock on the file, so that copies of the game sharing it rotate it once between them.
#include "platform/core/LogFile.h"

#include "platform/core/DataPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace ts {
namespace fs = std::filesystem;

LogFile::LogFile(fs::path file, std::uintmax_t limit) : file_(std::move(file)), limit_(limit < 2 ? 2 : limit) {
    std::error_code ec;
    if (file_.has_parent_path() && !fs::is_directory(file_.parent_path(), ec)) {
        createPrivateFolders(file_.parent_path(), folderError_);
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
        // "No such file" or "Not a directory" says little when the folder could not be made: why not.
        if (folderError_)
            error = "cannot make its folder " + file_.parent_path().string() + ": " + folderError_.message();
        else error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        error = "it is not a regular file";
        return false;
    }
    size_ = static_cast<std::uintmax_t>(st.st_size);
    return true;
}

// Another copy of the game may share the file, and may have rotated it already: under an
// flock on the file this copy has open, only one that finds the path still naming that file,
// and the file still full, renames it; every copy then opens what the path names now.
void LogFile::rotate(std::size_t incoming) {
    ::flock(fd_, LOCK_EX);  // held for a stat and a rename
    struct stat mine {
    }, there{};
    const bool current = ::fstat(fd_, &mine) == 0 && ::stat(file_.c_str(), &there) == 0 &&
                         mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
    bool reopen = !current;
    if (current && static_cast<std::uintmax_t>(mine.st_size) + incoming > limit_) {
        std::error_code ec;
        fs::rename(file_, previousPath(), ec);
        if (ec) {
            // Cannot keep the older half: start the file over rather than grow past the limit.
            if (::ftruncate(fd_, 0) == 0) size_ = 0;
        } else {
            reopen = true;
        }
    } else if (current) {
        size_ = static_cast<std::uintmax_t>(mine.st_size);
    }
    ::flock(fd_, LOCK_UN);
    if (!reopen) return;
    ::close(fd_);
    fd_ = -1;
    std::string error;
    openFile(error);
}

void LogFile::write(std::string_view line) {
    if (fd_ < 0) return;
    if (line.size() >= limit_) line = line.substr(0, static_cast<std::size_t>(limit_ - 1));
    if (size_ > 0 && size_ + line.size() + 1 > limit_) {
        rotate(line.size() + 1);
        if (fd_ < 0) return;
    }
    buffer_.assign(line);
    buffer_ += '\n';
    // A full disk or a vanished folder loses log lines, never the game.
    ssize_t n = ::write(fd_, buffer_.data(), buffer_.size());
    if (n <= 0) return;
    // Each line is appended at the end, wherever other copies have taken it: that end is the
    // file's size.
    off_t end = ::lseek(fd_, 0, SEEK_CUR);
    size_ = end >= 0 ? static_cast<std::uintmax_t>(end) : size_ + static_cast<std::uintmax_t>(n);
}

}  // namespace ts
