// The instance lock: held by one process at a time, for exactly as long as it lives.

#include "host/instance_lock.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "host_test_support.h"

#ifndef _WIN32
// POSIX leaves it to the program to declare environ; the spawn test below passes it on to the
// started program.
extern char** environ;
#endif

namespace varno {
namespace {

using testing::TempDir;
using testing::utf8_path;

// Goes through utf8_path because the first test's file name has letters outside ASCII.
bool exists(const std::string& path) { return std::filesystem::exists(utf8_path(path)); }

TEST(InstanceLock, OneHolderAtATimeUntilItLetsGo) {
  TempDir dir;
  const std::string path = dir.file("Chủ sở hữu.lock");
  // Asking must not create the file, which the next check confirms.
  EXPECT_FALSE(InstanceLock::heldByAnother(path)) << "no file: nobody holds it";
  EXPECT_FALSE(exists(path));

  std::optional<InstanceLock> first = InstanceLock::acquire(path);
  ASSERT_TRUE(first);
  EXPECT_TRUE(exists(path)) << "made when missing";
  EXPECT_EQ(first->path(), path);
  // "Another" means another holder, not another process: the lock counts as held even when this
  // same process asks.
  EXPECT_TRUE(InstanceLock::heldByAnother(path));
  EXPECT_FALSE(InstanceLock::acquire(path)) << "a second holder while the first lives";
  EXPECT_TRUE(InstanceLock::heldByAnother(path)) << "a refused attempt leaves the holder holding";

  first.reset();
  EXPECT_TRUE(exists(path)) << "letting go keeps the file";
  EXPECT_FALSE(InstanceLock::heldByAnother(path));
  std::optional<InstanceLock> second = InstanceLock::acquire(path);
  ASSERT_TRUE(second) << "free again once the holder let go";
  EXPECT_TRUE(InstanceLock::heldByAnother(path));
}

TEST(InstanceLock, MovingKeepsTheLockAndTheMovedFromHoldsNothing) {
  TempDir dir;
  const std::string path = dir.file("moved.lock");
  std::optional<InstanceLock> original = InstanceLock::acquire(path);
  ASSERT_TRUE(original);
  InstanceLock moved = std::move(*original);
  original.reset();  // destroying the moved-from object lets go of nothing
  EXPECT_TRUE(InstanceLock::heldByAnother(path));

  const std::string otherPath = dir.file("other.lock");
  std::optional<InstanceLock> other = InstanceLock::acquire(otherPath);
  ASSERT_TRUE(other);
  moved = std::move(*other);  // assigning lets go of the lock it held
  // The object can hold one lock, so taking over the second must free the first; otherwise the
  // first path would stay locked with no owner.
  EXPECT_FALSE(InstanceLock::heldByAnother(path));
  EXPECT_TRUE(InstanceLock::heldByAnother(otherPath));
}

TEST(InstanceLock, ReleaseAndRemoveFileLeavesNoFileAndNoHolder) {
  TempDir dir;
  const std::string path = dir.file("gone.lock");
  std::optional<InstanceLock> lock = InstanceLock::acquire(path);
  ASSERT_TRUE(lock);
  // Unlike plain destruction, which keeps the file, this also deletes it.
  lock->releaseAndRemoveFile();
  EXPECT_FALSE(exists(path));
  EXPECT_FALSE(InstanceLock::heldByAnother(path));
  lock.reset();  // nothing left to let go of
  EXPECT_TRUE(InstanceLock::acquire(path)) << "the name can be taken again";
}

TEST(InstanceLock, AFileThatCannotBeMadeIsNotTaken) {
  TempDir dir;
  // acquire makes a missing file but not a missing folder. Here and for an empty path it returns
  // an empty optional.
  EXPECT_FALSE(InstanceLock::acquire(dir.file("missing-folder") + "/x.lock"));
  EXPECT_FALSE(InstanceLock::acquire(""));
}

#ifndef _WIN32

// A forked process that takes the lock and reports through a pipe; it then waits to be killed.
pid_t holdInChild(const std::string& path) {
  // ready[0] is the reading end and ready[1] the writing end.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    // Taken after the fork, so the lock belongs to the child alone and the parent counts as
    // another process.
    std::optional<InstanceLock> lock = InstanceLock::acquire(path);
    const char answer = lock ? '1' : '0';
    (void)!::write(ready[1], &answer, 1);
    // The child must never leave this loop: returning would run the rest of the tests a second
    // time, and the lock's destructor would release it before the kill.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char answer = '0';
  // Blocks until the child has answered, so the lock's state is settled on return. With the
  // parent's writing end closed, a child that dies early gives end of file here instead of a hang.
  const bool taken = ::read(ready[0], &answer, 1) == 1 && answer == '1';
  ::close(ready[0]);
  // The check on pid matters when fork fails: kill with -1 would signal every process the user may
  // signal.
  if (!taken && pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST(InstanceLock, AnotherProcessHoldsItUntilItIsKilled) {
  TempDir dir;
  const std::string path = dir.file("child.lock");
  const pid_t child = holdInChild(path);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(InstanceLock::heldByAnother(path));
  EXPECT_FALSE(InstanceLock::acquire(path));

  ::kill(child, SIGKILL);
  int status = 0;
  // kill only sends the signal. Waiting makes sure the child has ended and its files are closed
  // before the lock is probed.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(InstanceLock::heldByAnother(path)) << "the system drops the lock of a killed process";
  EXPECT_TRUE(InstanceLock::acquire(path));
}

TEST(InstanceLock, AProgramStartedByTheHolderDoesNotKeepItAlive) {
  TempDir dir;
  const std::string path = dir.file("exec.lock");
  std::optional<InstanceLock> lock = InstanceLock::acquire(path);
  ASSERT_TRUE(lock);
  // A program started while the lock is held: it would inherit the open lock file unless the
  // file closes on exec.
  pid_t sleeper = 0;
  // posix_spawnp takes pointers to non-const characters, so the arguments are writable arrays and
  // not literals.
  char sleep[] = "sleep";
  char seconds[] = "30";
  char* argv[] = {sleep, seconds, nullptr};
  ASSERT_EQ(::posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);
  lock.reset();
  // The answer is stored first and checked after the cleanup, so the sleeper is still running when
  // asked and is stopped whatever the result.
  const bool held = InstanceLock::heldByAnother(path);
  ::kill(sleeper, SIGKILL);
  ::waitpid(sleeper, nullptr, 0);
  EXPECT_FALSE(held) << "the started program holds the lock";
}

#else

// Keeps the test's name on Windows, reported as skipped and not silently absent.
TEST(InstanceLock, AnotherProcessHoldsItUntilItIsKilled) {
  GTEST_SKIP() << "fork() has no Windows form; the in-process tests cover the sharing-mode lock";
}

#endif  // _WIN32

}  // namespace
}  // namespace varno
