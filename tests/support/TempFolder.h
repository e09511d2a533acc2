// TempFolder: a folder of a test's own, made fresh under the system's temporary folder and
// removed with everything in it when it goes - also after a test took permissions away. A
// link inside is removed, never followed: what it points at is not the test's.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ts::test {

class TempFolder {
public:
    // `prefix` names the folder (PREFIX-XXXXXX), so that one left behind says whose it was.
    explicit TempFolder(const std::string& prefix = "ts-test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder from " + tmpl);
        path_ = tmpl;
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Folders the test closed are opened again, so that their contents can go.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->symlink_status(ec).type() == fs::file_type::directory)
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace ts::test
