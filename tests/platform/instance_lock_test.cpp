/*
 * Checks the single-instance lock across processes. A test points the environment at a fresh
 * temporary folder, takes the lock in its own process and forks a child to see whether a second
 * process is refused. The lock lasts as long as the object that Acquire returns, so the scope of
 * that object decides what the child can get.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/platform/env_var.h"
#include "tests/platform/temp_folder.h"

namespace nesu::platform {
namespace {

using test::EnvVar;

// Whether another process can take the lock (its exit code tells).
bool OtherProcessAcquires(const char* window_class) {
    pid_t child = ::fork();
    // _exit skips the exit handlers and static destructors inherited from the parent, so the child
    // reports its answer without running gtest's own teardown.
    if (child == 0) ::_exit(InstanceLock::Acquire(window_class) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(InstanceLock, OneProcessHoldsItUntilItLetsGo) {
    test::TempFolder dir;
    EnvVar runtime("XDG_RUNTIME_DIR", dir.Path().c_str());
    EXPECT_EQ(InstanceLock::LockPath("NESU"), dir.Path("NESU.lock"));

    EXPECT_TRUE(OtherProcessAcquires("NESU"));  // nobody holds it; the child's lock ends with it
    {
        auto lock = InstanceLock::Acquire("NESU");
        ASSERT_NE(lock, nullptr);
        EXPECT_EQ(lock->path(), dir.Path("NESU.lock"));
        EXPECT_FALSE(OtherProcessAcquires("NESU"));
        EXPECT_TRUE(OtherProcessAcquires("OTHER"));  // another class is another lock
    }
    EXPECT_TRUE(OtherProcessAcquires("NESU"));
}

TEST(InstanceLock, FallsBackToTheTemporaryFolder) {
    test::TempFolder dir;
    EnvVar runtime("XDG_RUNTIME_DIR", nullptr);
    EnvVar tmp("TMPDIR", dir.Path().c_str());
    std::string expected = dir.Path("NESU-" + std::to_string(::getuid()) + ".lock");
    EXPECT_EQ(InstanceLock::LockPath("NESU"), expected);
    auto lock = InstanceLock::Acquire("NESU");
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(OtherProcessAcquires("NESU"));
}

}  // namespace
}  // namespace nesu::platform
