// The lock that keeps a second running copy of the game out: an flock on the store file
// itself, held for the store's life, met by every path and link that reaches the file; the
// holder named from the kernel's table of locks.
#include "platform/core/SqliteSettingsStoreImpl.h"

#include "platform/core/DataPaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace ts {

using namespace sqlitestore;

namespace {

// The process that holds an flock on the file, from the kernel's table of locks
// ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; a request still waiting has "->"); 0
// when it cannot be told (no /proc, or a holder the table shows in no pid of ours).
long flockHolder(const struct stat& st) {
    std::ifstream in("/proc/locks");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> id >> kind) || kind != "FLOCK" || !(fields >> mode >> access >> pid >> where)) continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
        if (major == major(st.st_dev) && minor == minor(st.st_dev) &&
            inode == static_cast<unsigned long long>(st.st_ino))
            return pid > 0 ? pid : 0;
    }
    return 0;
}

}  // namespace

// The lock is an flock on the store file itself, so every path that reaches the file (a
// symbolic link, a hard link, another spelling of its folder) meets the same lock, and there
// is nothing beside the store that could be deleted to get round it. A missing store is made
// here, empty (an empty file is a fresh store), so that it is locked before SQLite writes it.
SqliteSettingsStore::LockState SqliteSettingsStore::takeLock(std::string& detail) {
    if (lockFd_ >= 0) return LockState::Held;
    std::error_code folderError;
    if (file_.has_parent_path()) createPrivateFolders(file_.parent_path(), folderError);
    int fd = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    int e = fd < 0 ? errno : 0;
    // A store that may only be read (its file or its folder read-only) is still locked.
    if (fd < 0 && (e == EACCES || e == EPERM || e == EROFS))
        fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // "No such file" says nothing when the folder could not be made, or the file could
        // not be made in it: the first refusal is the true one.
        if (errno != ENOENT || e == 0) e = errno;
        if (e == ENOENT && folderError) e = folderError.value();
        lockErrno_ = e;
        detail = lockDetail_ = "cannot open " + file_.string() + " to lock it (" + std::strerror(e) + ")";
        lastProblem_ = problemFor(0, e, detail);
        return LockState::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        lockErrno_ = 0;
        detail = lockDetail_ = file_.string() + " is not a regular file";
        lastProblem_ = "the file there is no longer the game's store";
        return LockState::Unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            long holder = flockHolder(st);
            detail = "another running copy of the game uses it" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string());
            std::error_code ec;
            fs::path real = fs::canonical(file_, ec);
            if (!ec && real != fs::absolute(file_, ec).lexically_normal())
                detail += "; it is the file " + real.string();
            lastProblem_ = "another running copy of the game uses it";
            return LockState::Busy;
        }
        lockErrno_ = e;
        detail = lockDetail_ = "cannot lock " + file_.string() + " (" + std::strerror(e) + ")";
        lastProblem_ = detail;
        return LockState::Unavailable;
    }
    lockFd_ = fd;
    return LockState::Held;
}

void SqliteSettingsStore::releaseLock() {
    if (lockFd_ < 0) return;
    closeDb();         // first: closing our descriptor would take SQLite's locks on the file with it
    ::close(lockFd_);  // lets go of the lock
    lockFd_ = -1;
}

}  // namespace ts
