// LogFile: the game's log on disk, kept to a bounded size. When a line would take the file
// past its limit, the file is renamed to NAME.1 (replacing the one before) and a fresh file
// starts, so the two together never hold much more than twice the limit - also when several
// copies of the game write it at once (the rotation is agreed under a lock on the file). Each
// line is one append, so lines never mix and what was written before a crash is there after.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace ts {

class LogFile {
public:
    static constexpr std::uintmax_t kDefaultLimit = 1024 * 1024;  // bytes per file

    // Opens `file` for appending, making its folder (private to the user, as the XDG rules
    // ask for the state folder) when it is missing. ok() says whether that worked.
    explicit LogFile(std::filesystem::path file, std::uintmax_t limit = kDefaultLimit);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    bool ok() const { return fd_ >= 0; }
    // Why the file could not be opened ("" when it was).
    const std::string& error() const { return error_; }
    const std::filesystem::path& path() const { return file_; }
    // The older half, once the file has been rotated.
    std::filesystem::path previousPath() const { return file_.string() + ".1"; }

    // One line; a newline is added. A line longer than the limit is cut to it.
    void write(std::string_view line);

private:
    bool openFile(std::string& error);
    void rotate(std::size_t incoming);

    std::filesystem::path file_;
    std::uintmax_t limit_;
    int fd_ = -1;
    std::uintmax_t size_ = 0;
    std::string error_;
    std::error_code folderError_;  // why the folder could not be made, when it could not
    std::string buffer_;
};

}  // namespace ts
