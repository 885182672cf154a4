/*
 * Runs write_atomically against real temporary folders and checks the result, the error text, the
 * bytes in the target and what is left in the folder. The injected failures go through a
 * FaultyFileSystem passed as the third argument. Other tests provoke real refusals with a
 * file-size limit, an immutable attribute or a directory standing at the target path. The shared
 * expectation is that the target holds one whole text, old or new, and that no temporary file
 * stays behind. The error texts are compared exactly, so rewording a message means changing these
 * tests too.
 */
#include "host/write_atomically.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_messages.h"
#include "host_test_support.h"

namespace varno {
namespace {

using testing::FaultyFileSystem;
using testing::ImmutableFlag;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

#ifndef _WIN32
// Keeps only the nine permission bits, so the result compares directly with a chmod value. If stat
// fails, the expectation is recorded and the zeroed struct yields 0.
mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
  return st.st_mode & 0777;
}

// The mask can only be read by setting it, so it is cleared for a moment and put back. It belongs
// to the whole process: a file created by another thread in between would get unmasked
// permissions.
mode_t current_umask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}
#endif

TEST(WriteAtomically, TemporaryFileName) {
  EXPECT_EQ(temporary_file_name("Plan.bpmn", 4812, 1), ".Plan.bpmn.varno-4812-1.tmp");
}

TEST(WriteAtomically, WritesANewFile) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  ASSERT_TRUE(write_atomically(target, "<definitions/>"));
  EXPECT_EQ(read_file(target), "<definitions/>");
#ifndef _WIN32
  // A new file gets 0644 less the umask: 0644 under a mask of 022, 0600 under 077.
  EXPECT_EQ(mode_of(target), 0644 & ~current_umask());
#endif
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
}

TEST(WriteAtomically, ReplacementKeepsPermissionBitsAndName) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits; the Windows attributes are tested in fs_win32_test.cpp";
#else
  TempDir dir;
  // None of these modes is the 0644 a new file starts from, so the bits must come from the old
  // target. 0444 also shows that a read-only target is replaced, since a rename needs write
  // permission on the folder and not on the file.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
    for (const char* name : {"Plan.bpmn", ".hidden.bpmn"}) {
      // The trace prints the mode in decimal, so 0640 appears as 416.
      SCOPED_TRACE(std::string(name) + " " + std::to_string(mode));
      const std::string target = dir.file(name);
      // Overwriting in place without truncating would leave the tail of this longer text behind
      // "new".
      write_file(target, "old content that is longer than the new one");
      ASSERT_EQ(::chmod(target.c_str(), mode), 0);
      ASSERT_TRUE(write_atomically(target, "new"));
      EXPECT_EQ(read_file(target), "new");
      EXPECT_EQ(mode_of(target), mode);
      EXPECT_FALSE(dir.has_temporary_file());
      ::unlink(target.c_str());
    }
  }
#endif
}

TEST(WriteAtomically, TargetWithoutFolderOrName) {
  struct Case {
    const char* target;
    const char* error;
  };
  // "/" has no file name either, yet the folder message is expected for it. "/tmp/.." has a
  // folder, so there the complaint is about the name.
  const Case cases[] = {
      {"/", "Thư mục đích không hợp lệ."},
      {"relative.bpmn", "Thư mục đích không hợp lệ."},
      {"/tmp/..", "Tên tệp đích không hợp lệ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto result = write_atomically(c.target, "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

// Each injected failure leaves the old target byte for byte and no temporary file.
TEST(WriteAtomically, InjectedFailuresLeaveTheTargetUntouched) {
  struct Case {
    const char* name;
    void (*arrange)(FaultyFileSystem&);
    const char* error;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case. Sixteen
  // taken names use up the attempts, while fifteen still succeed in
  // TakenNamesAreSkippedWithFreshNumbers.
  const Case cases[] = {
      {"temporary file cannot be created", [](FaultyFileSystem& f) { f.fail_create = true; },
       "Không thể tạo tệp tạm trong thư mục đích."},
      {"sixteen names taken", [](FaultyFileSystem& f) { f.names_taken = 16; },
       "Không thể tạo tên tệp tạm duy nhất."},
      {"write fails part-way", [](FaultyFileSystem& f) { f.fail_write = true; },
       "Không thể ghi đầy đủ dữ liệu vào tệp tạm."},
      {"flush fails", [](FaultyFileSystem& f) { f.fail_flush = true; }, "Không thể đồng bộ dữ liệu tệp tạm."},
      {"close reports an error", [](FaultyFileSystem& f) { f.fail_close = true; },
       "Không thể đồng bộ dữ liệu tệp tạm."},
      // Metadata calls: 1 for the initial mode, 2 for "does the target exist", 3 for its permissions.
      {"target permissions unreadable", [](FaultyFileSystem& f) { f.fail_metadata_call = 3; },
       "Không thể đọc quyền tệp đích."},
      {"permissions cannot be applied", [](FaultyFileSystem& f) { f.fail_apply = true; },
       "Không thể áp dụng quyền tệp đích."},
      {"move fails", [](FaultyFileSystem& f) { f.replace_status = ReplaceStatus::NotReplaced; },
       "Không thể thay thế tệp đích một cách nguyên tử."},
  };
  const std::string original = "<definitions id=\"original\"/>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.file("Plan.bpmn");
    write_file(target, original);
    // A fresh object for each case keeps one case's switches and call counts out of the next.
    FaultyFileSystem faulty;
    c.arrange(faulty);
    auto result = write_atomically(target, std::string(100'000, 'n'), faulty);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(read_file(target), original);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
  }
}

TEST(WriteAtomically, TakenNamesAreSkippedWithFreshNumbers) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  FaultyFileSystem faulty;
  faulty.names_taken = 15;
  ASSERT_TRUE(write_atomically(target, "x", faulty));
  EXPECT_EQ(read_file(target), "x");
  // Refused attempts are recorded as well: fifteen taken names plus the one that succeeded.
  ASSERT_EQ(faulty.created.size(), 16u);
#ifdef _WIN32
  const std::regex pattern(".*\\\\\\.Plan\\.bpmn\\.varno-" + std::to_string(current_process_id()) + "-([0-9]+)\\.tmp");
#else
  const std::regex pattern(".*/\\.Plan\\.bpmn\\.varno-" + std::to_string(::getpid()) + "-([0-9]+)\\.tmp");
#endif
  for (std::size_t i = 0; i < faulty.created.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(faulty.created[i], match, pattern)) << faulty.created[i];
    if (i > 0) {
      std::smatch previous;
      ASSERT_TRUE(std::regex_match(faulty.created[i - 1], previous, pattern));
      // Only the step of one between neighbours is checked. The first number is left open because
      // earlier writes in the same process may already have used some.
      EXPECT_EQ(std::stoull(match[1]), std::stoull(previous[1]) + 1);
    }
  }
  EXPECT_FALSE(dir.has_temporary_file());
}

// Here the move has taken place but is not known to be durable. The caller gets the same message
// as for a failed move although the target already holds the new text, so that message does not
// prove the old content is still there.
TEST(WriteAtomically, MoveThatCannotBeFlushedIsReportedAsFailure) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  write_file(target, "old");
  FaultyFileSystem faulty;
  faulty.replace_status = ReplaceStatus::ReplacedNotDurable;
  auto result = write_atomically(target, "new", faulty);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể thay thế tệp đích một cách nguyên tử.");
  EXPECT_EQ(read_file(target), "new");  // whole, never half-written
  EXPECT_FALSE(dir.has_temporary_file());
}

// A real write that stops part-way: the file-size limit, which root respects as well.
TEST(WriteAtomically, FileSizeLimitStopsTheWritePartWay) {
#ifdef _WIN32
  GTEST_SKIP() << "needs fork() and the file-size limit (setrlimit), which Windows lacks";
#else
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  const std::string original = "<definitions id=\"original\"/>";
  write_file(target, original);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The size limit applies to a whole process, so it is set in a child and the test runner keeps
  // its own. The child sends its outcome through the pipe and leaves with _exit, which runs no
  // destructors and does not return into the runner.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    // By default this signal kills the process at the limit. Ignored, it lets the write fail with
    // an error that write_atomically can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // 1 MiB against a limit of 64 KiB, so the write stops after at most a sixteenth of the text.
    const auto result = write_atomically(target, std::string(1 << 20, 'n'));
    const std::string message = result ? "ok" : result.error();
    (void)!::write(pipe_fds[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string message;
  char buffer[256];
  ssize_t n = 0;
  // The loop ends when read returns 0, which needs every write end closed. That is why the parent
  // closes its own copy first.
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(message, "Không thể ghi đầy đủ dữ liệu vào tệp tạm.");
  EXPECT_EQ(read_file(target), original);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
#endif
}

TEST(WriteAtomically, ImmutableFolderRefusesTheTemporaryFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("locked"));
  const std::string target = dir.file("locked/Plan.bpmn");
  write_file(target, "old");
  // Set after the old target is written, because an immutable folder takes no new entries. Being
  // declared after dir, it is also destroyed before it.
  ImmutableFlag immutable(dir.file("locked"));
  if (!immutable.active())
    GTEST_SKIP() << "the immutable attribute is not available here (needs root and ext4 or alike)";
  auto result = write_atomically(target, "new");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể tạo tệp tạm trong thư mục đích.");
  EXPECT_EQ(read_file(target), "old");
}

TEST(WriteAtomically, ImmutableTargetCannotBeReplaced) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  write_file(target, "old");
  {
    // Only the target is immutable, so the temporary file can be created and the move is what
    // fails. The inner block ends the flag's life before the folder is examined.
    ImmutableFlag immutable(target);
    if (!immutable.active()) {
      GTEST_SKIP() << "the immutable attribute is not available here (needs root and ext4 or alike)";
    }
    auto result = write_atomically(target, "new");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Không thể thay thế tệp đích một cách nguyên tử.");
  }
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
}

TEST(WriteAtomically, DirectoryTargetIsNotReplaced) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("x.bpmn"));
  write_file(dir.file("x.bpmn/inside"), "kept");
  auto result = write_atomically(dir.file("x.bpmn"), "new");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể thay thế tệp đích một cách nguyên tử.");
  EXPECT_EQ(read_file(dir.file("x.bpmn/inside")), "kept");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"x.bpmn"});
}

TEST(WriteAtomically, ConcurrentWritesIntoOneFolderNeverShareATemporaryFile) {
  TempDir dir;
  std::vector<std::thread> threads;
  // Each thread adds to its own int, which needs no lock. A vector<bool> would pack neighbours
  // into shared bytes.
  std::vector<int> ok(6, 0);
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Length and letter both identify the writer: thread 3 writes 1003 times 'd'. Odd threads
        // compete for shared.bpmn, even ones write own0, own2 and own4.
        const std::string text(1000 + t, static_cast<char>('a' + t));
        ok[t] += write_atomically(dir.file(t % 2 ? "shared.bpmn" : "own" + std::to_string(t) + ".bpmn"), text)
                     .ok();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 6; ++t) EXPECT_EQ(ok[t], 10);
  const std::string shared = read_file(dir.file("shared.bpmn"));
  ASSERT_FALSE(shared.empty());
  EXPECT_EQ(shared, std::string(shared.size(), shared[0]));  // one writer's text, whole
  // A text of 'd' must be 1000 + 3 characters long, so a cut or mixed text fails here or in the
  // check above.
  EXPECT_EQ(shared.size(), 1000u + static_cast<std::size_t>(shared[0] - 'a'));
  EXPECT_FALSE(dir.has_temporary_file());
}

}  // namespace
}  // namespace varno
