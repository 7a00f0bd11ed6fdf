/*
 * Detects a second running copy by taking a non-blocking exclusive flock on a per-class file and
 * keeping the descriptor open for the object's lifetime. Acquire returns null only when the lock
 * is held elsewhere; other failures give an object with descriptor -1 and an empty path.
 */
#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace nesu::platform {

std::string InstanceLock::LockPath(std::string_view window_class) {
    std::string name(window_class);
    for (char& c : name) {
        // A slash would turn the name into a path through subfolders, so "a/b" becomes "a_b".
        if (c == '/') c = '_';
    }
    auto folder_of = [](const char* value) {
        std::string f = value;
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        return f;
    };
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return folder_of(runtime) + "/" + name + ".lock";
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp && *tmp) ? folder_of(tmp) : "/tmp";
    // The temporary folder may be shared, so the user id keeps different users' locks apart.
    return folder + "/" + name + "-" + std::to_string(::getuid()) + ".lock";
}

std::unique_ptr<InstanceLock> InstanceLock::Acquire(std::string_view window_class) {
    std::string path = LockPath(window_class);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return std::unique_ptr<InstanceLock>(new InstanceLock(-1, {}));
    int r;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        // errno is read before close, which may overwrite it.
        bool held_elsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        if (held_elsewhere) return nullptr;
        return std::unique_ptr<InstanceLock>(new InstanceLock(-1, {}));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd, std::move(path)));
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace nesu::platform
