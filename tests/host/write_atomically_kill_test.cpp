// A save killed at any moment leaves the target whole: the old bytes or the new, never a mix or
// an empty file; and what a killed save leaves behind never gets in the way of a later save.
#ifndef _WIN32

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "host/write_atomically.h"
#include "host_test_support.h"

namespace varno {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

constexpr int kRuns = 200;

// `size` bytes of a repeating text that differs for each `seed`.
std::string content(std::size_t size, char seed) {
  std::string bytes(size, ' ');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + seed) % 26);
  return bytes;
}

// The temporary files in the folder: hidden names ending in ".tmp".
std::size_t temporary_count(const TempDir& dir) {
  std::size_t count = 0;
  for (const std::string& name : dir.entries()) {
    if (name.front() == '.' && name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) ++count;
  }
  return count;
}

// Starts a process that replaces `target` with `bytes` and exits 0 on success, 1 on failure.
pid_t start_save(const std::string& target, const std::string& bytes) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(write_atomically(target, bytes) ? 0 : 1);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

void sleep_microseconds(std::int64_t us) {
  timespec delay{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000) * 1000};
  while (::nanosleep(&delay, &delay) != 0) {
  }
}

TEST(WriteAtomicallyKill, KilledSaveLeavesOldOrNewContentAndNeverBlocksALaterSave) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  // Different sizes, so a half-moved or truncated file can never pass for either.
  const std::string old_bytes = content(300'000, 1);
  const std::string new_bytes = content(500'000, 2);

  // The length of one uninterrupted save (the slowest of three) spans the kill moments.
  std::int64_t save_us = 1;
  for (int i = 0; i < 3; ++i) {
    write_file(target, old_bytes);
    const auto start = std::chrono::steady_clock::now();
    const int status = wait_for(start_save(target, new_bytes));
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(read_file(target), new_bytes);
    save_us = std::max<std::int64_t>(save_us, std::chrono::duration_cast<std::chrono::microseconds>(took).count());
  }

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<std::int64_t> moment(0, save_us + save_us / 2);
  int killed = 0;
  int old_kept = 0;
  for (int run = 0; run < kRuns; ++run) {
    write_file(target, old_bytes);
    const std::int64_t delay_us = moment(random);
    const pid_t pid = start_save(target, new_bytes);
    ASSERT_GT(pid, 0);
    sleep_microseconds(delay_us);
    ::kill(pid, SIGKILL);
    const int status = wait_for(pid);
    const std::string now = read_file(target);
    SCOPED_TRACE("run " + std::to_string(run) + ", killed after " + std::to_string(delay_us) + " µs");
    if (WIFSIGNALED(status)) {
      ++killed;
      ASSERT_TRUE(now == old_bytes || now == new_bytes) << "target holds " << now.size() << " bytes of neither";
      if (now == old_bytes) ++old_kept;
    } else {
      // The save finished before the kill: it reported success and the new bytes are in place.
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
      ASSERT_TRUE(now == new_bytes);
    }
  }

  // A later save succeeds beside every leftover and touches none of them.
  const std::vector<std::string> before = dir.entries();
  const std::size_t leftovers = temporary_count(dir);
  const std::string final_bytes = content(400'000, 3);
  ASSERT_TRUE(write_atomically(target, final_bytes));
  EXPECT_EQ(read_file(target), final_bytes);
  EXPECT_EQ(dir.entries(), before);
  std::cout << "[ summary  ] " << kRuns << " saves, " << killed << " killed (" << old_kept
            << " kept the old bytes), " << leftovers << " temporary files left, save takes " << save_us
            << " µs\n";
}

// Process ids come back: a sandbox with its own id space gives every run of the program the same
// few ids. The temporary files a killed earlier run left under this very id must not block a save.
TEST(WriteAtomicallyKill, LeftoversOfAnEarlierRunWithTheSameProcessIdDoNotBlockASave) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  write_file(target, "old");
  constexpr std::uint64_t kLeftovers = 1000;
  for (std::uint64_t n = 1; n <= kLeftovers; ++n) {
    write_file(dir.file(temporary_file_name("Plan.bpmn", current_process_id(), n)), "partial");
  }
  ASSERT_TRUE(write_atomically(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(temporary_count(dir), kLeftovers);
}

}  // namespace
}  // namespace varno

#endif  // _WIN32
