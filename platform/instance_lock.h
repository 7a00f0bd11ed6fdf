// The single-instance lock.
//
// One running copy of the program holds an advisory lock (flock) on a file
// named after its window class, "<class>.lock" in $XDG_RUNTIME_DIR, or
// "<class>-<uid>.lock" in the temporary folder ($TMPDIR, else /tmp) when no
// runtime folder is set. The lock goes with the process: a crash leaves no
// stale lock behind, and the file itself is never removed.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace nesu::platform {

class InstanceLock {
public:
    // Takes the lock for `window_class`; null when another process holds it
    // (or the lock file cannot be opened: then the program cannot tell and
    // runs as the only instance, so the result is a lock that holds nothing).
    static std::unique_ptr<InstanceLock> Acquire(std::string_view window_class);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file's path (empty when it could not be opened).
    const std::string& path() const { return path_; }

    // Where the lock file for `window_class` lives.
    static std::string LockPath(std::string_view window_class);

private:
    InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_;
    std::string path_;
};

}  // namespace nesu::platform
