// SmallDisk: a disk of a few hundred KiB of a test's own, mounted on a folder of the test's:
// a tmpfs where the test may mount one (root), else an ext2 file system in a loop file; when
// neither can be had, unavailable() says why, for the test to skip with. Unmounted (and the
// loop device let go) when it goes.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ts::test {

class SmallDisk {
public:
    SmallDisk(const std::filesystem::path& at, std::size_t kib) : at_(at) {
        std::filesystem::create_directories(at_);
        const std::string size = "size=" + std::to_string(kib) + "k";
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, size.c_str()) == 0) {
            mounted_ = true;
            return;
        }
        const std::string tmpfsWhy = std::strerror(errno);
        if (std::string why = mountLoopFile(kib); !why.empty())
            unavailable_ = "no small disk can be mounted here (tmpfs: " + tmpfsWhy + "; a loop file: " + why + ")";
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
        if (loopFd_ >= 0) {
            ::ioctl(loopFd_, LOOP_CLR_FD, 0);
            ::close(loopFd_);
        }
        std::error_code ec;
        if (!image_.empty()) std::filesystem::remove(image_, ec);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // "" when the disk is there.
    const std::string& unavailable() const { return unavailable_; }
    const std::filesystem::path& path() const { return at_; }

    bool remountReadOnly() { return ::mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

    // Writes `file` until the disk takes no more.
    void fill(const std::filesystem::path& file) const {
        std::ofstream filler(file, std::ios::binary);
        const std::string block(512, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }

private:
    std::string mountLoopFile(std::size_t kib) {
        image_ = at_.string() + ".img";
        {
            std::ofstream img(image_, std::ios::binary);
            img.seekp(static_cast<std::streamoff>(kib * 1024 - 1));
            img.put('\0');
            if (!img) return "cannot make the image file";
        }
        const std::string mkfs = "mkfs.ext2 -q -F -m 0 '" + image_.string() + "' >/dev/null 2>&1";
        if (std::system(mkfs.c_str()) != 0) return "mkfs.ext2 failed";
        int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
        if (control < 0) return std::string("/dev/loop-control: ") + std::strerror(errno);
        int n = ::ioctl(control, LOOP_CTL_GET_FREE);
        ::close(control);
        if (n < 0) return std::string("no free loop device: ") + std::strerror(errno);
        const std::string device = "/dev/loop" + std::to_string(n);
        loopFd_ = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        int imageFd = ::open(image_.c_str(), O_RDWR | O_CLOEXEC);
        if (loopFd_ < 0 || imageFd < 0 || ::ioctl(loopFd_, LOOP_SET_FD, imageFd) != 0) {
            std::string why = device + ": " + std::strerror(errno);
            if (imageFd >= 0) ::close(imageFd);
            return why;
        }
        ::close(imageFd);
        if (::mount(device.c_str(), at_.c_str(), "ext2", 0, nullptr) != 0)
            return std::string("mount: ") + std::strerror(errno);
        mounted_ = true;
        return "";
    }

    std::filesystem::path at_, image_;
    bool mounted_ = false;
    int loopFd_ = -1;
    std::string unavailable_;
};

}  // namespace ts::test
