// Reading a file handed from outside: the look before opening, the non-blocking open, and a
// read that stops one byte past the kind's size.
#include "platform/core/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ts {

namespace {

std::string notAFile(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    if (S_ISFIFO(mode)) return "it is a FIFO (named pipe), not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (!S_ISREG(mode)) return "it is not a regular file";
    return "";
}

std::string tooLarge(std::uintmax_t size, const InputFileKind& kind) {
    return "it is " + std::to_string(size) + " bytes, more than " + kind.name + " may be (at most " +
           std::to_string(kind.mostBytes >> 20) + " MiB)";
}

std::string unreadable(int e) { return "it cannot be read (" + std::string(std::strerror(e)) + ")"; }

}  // namespace

std::string inputFileProblem(const std::filesystem::path& file, const InputFileKind& kind) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return unreadable(errno);
    if (std::string why = notAFile(st.st_mode); !why.empty()) return why;
    if (static_cast<std::uintmax_t>(st.st_size) > kind.mostBytes)
        return tooLarge(static_cast<std::uintmax_t>(st.st_size), kind);
    return "";
}

std::optional<std::string> readInputFile(const std::filesystem::path& file, const InputFileKind& kind,
                                         std::string& problem) {
    problem = inputFileProblem(file, kind);
    if (!problem.empty()) return std::nullopt;
    // Non-blocking, in case a FIFO took the file's place since the look.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        problem = unreadable(errno);
        return std::nullopt;
    }
    struct stat st {};
    problem = ::fstat(fd, &st) != 0 ? unreadable(errno) : notAFile(st.st_mode);
    if (!problem.empty()) {
        ::close(fd);
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(st.st_size < 0 ? 0 : st.st_size));
    std::size_t have = 0;
    for (;;) {
        // A file that grew since it was looked at is read one byte past the limit, no further.
        if (have == text.size()) text.resize(std::min<std::uintmax_t>(kind.mostBytes + 1, text.size() + 65536));
        if (have == text.size()) break;
        ssize_t n = ::read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = unreadable(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(have);
    if (have > kind.mostBytes) {
        problem = tooLarge(have, kind);
        return std::nullopt;
    }
    return text;
}

}  // namespace ts
