// A program killed at any moment while it edits leaves a recovery file that reads whole and holds
// every edit made more than 5 seconds before the kill; while the program runs, nobody is offered
// its file.
//
// The editing program is tests/shell/recovery_kill_child.cpp: it renames a task every 100 ms and
// prints each edit with its time. It is killed with SIGKILL at seeded moments, several at a time,
// each in a folder of its own; one run kills itself between writing its temporary file and moving
// it onto the recovery file. Then the program starts again in that folder to recover.
#ifndef _WIN32

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/host_test_support.h"
#include "shell/recovery.h"

extern char** environ;

namespace varno {
namespace {

using testing::read_file;
using testing::TempDir;

constexpr int kRuns = 50;
constexpr int kAtOnce = 10;
constexpr std::int64_t kFirstKillMs = 300;
constexpr std::int64_t kLastKillMs = 9000;
constexpr std::int64_t kKeptWithinMs = 5000;  // an edit this old at the kill is in the file
constexpr int kSelfKillAtMove = 3;
constexpr std::uint32_t kDefaultSeed = 20'260'101;

std::int64_t epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Starts the child program with stdout going to `output`; `killAtMove` sets the seam.
pid_t startChild(const std::string& mode, const std::string& folder, const std::string& output,
                 std::optional<int> killAtMove = std::nullopt) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    if (std::string_view(*entry).starts_with("VARNO_RECOVERY_TEST_KILL_AT_MOVE=")) continue;
    environment.emplace_back(*entry);
  }
  if (killAtMove) environment.push_back("VARNO_RECOVERY_TEST_KILL_AT_MOVE=" + std::to_string(*killAtMove));
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VARNO_RECOVERY_KILL_CHILD;
  std::string modeArg = mode, folderArg = folder;
  char* argv[] = {program.data(), modeArg.data(), folderArg.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The edits a child printed: number and time, in order.
struct Edit {
  int n = 0;
  std::int64_t atMs = 0;
};

struct EditLog {
  std::vector<Edit> edits;
  std::optional<std::int64_t> selfKilledAtMs;
};

EditLog readEditLog(const std::string& path) {
  EditLog log;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first;
    std::int64_t ms = 0;
    if (!(fields >> first >> ms)) continue;
    if (first == "killed") {
      log.selfKilledAtMs = ms;
    } else {
      log.edits.push_back({std::stoi(first), ms});
    }
  }
  return log;
}

// What the recovering child found.
struct Recovery {
  int candidates = -1;
  std::vector<std::string> candidateLines;
  std::optional<std::string> taskName;
  std::int64_t changedAtMs = 0;
  std::optional<std::string> failure;
};

Recovery readRecovery(const std::string& path) {
  Recovery recovery;
  std::istringstream in(read_file(path));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "candidates") {
      fields >> recovery.candidates;
    } else if (word == "candidate") {
      recovery.candidateLines.push_back(line);
    } else if (word == "recovered") {
      std::string name;
      fields >> name >> recovery.changedAtMs;
      recovery.taskName = name;
    } else if (word == "failed") {
      recovery.failure = line.substr(7);
    }
  }
  return recovery;
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

bool anyName(const std::vector<std::string>& names, auto&& test) {
  return std::any_of(names.begin(), names.end(), test);
}

bool isTemporary(const std::string& name) { return name.starts_with(".") && name.ends_with(".tmp"); }
bool isRecoveryFile(const std::string& name) {
  return !name.starts_with(".") && name.ends_with(".varno-recovery");
}

struct KillRun {
  int index = 0;
  std::int64_t killAfterMs = 0;
  bool killsItself = false;
  std::string folder, editOutput, recoverOutput;
  pid_t editor = -1;
  pid_t recoverer = -1;
  std::chrono::steady_clock::time_point started;
  std::int64_t killedAtMs = 0;
  bool probed = false;
  bool temporaryLeft = false;
};

class RecoveryKillTest : public ::testing::Test {
 protected:
  // While the editor runs and its file exists, a program starting in its folder is offered nothing.
  void probeWhileRunning(KillRun& run) {
    if (run.probed || !anyName(namesIn(run.folder), isRecoveryFile)) return;
    RecoveryFolder probe(run.folder, "probe-" + std::to_string(run.index));
    const std::vector<RecoveryCandidate> offered = probe.leftBehind();
    int status = 0;
    if (::waitpid(run.editor, &status, WNOHANG) != 0) {
      editorEnded(run, status);  // it ended meanwhile: the listing proves nothing
      return;
    }
    run.probed = true;
    ++probes_;
    EXPECT_TRUE(offered.empty()) << "run " << run.index << ": the file of a running program was offered";
  }

  void editorEnded(KillRun& run, int status) {
    run.editor = -1;
    if (!run.killsItself) run.killedAtMs = epochMs();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "run " << run.index << ": the editor ended by itself (status " << status << ")";
  }

  void kill(KillRun& run) {
    run.killedAtMs = epochMs();
    ::kill(run.editor, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(run.editor, &status, 0), run.editor);
    run.editor = -1;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run.index;
  }

  void startRecovery(KillRun& run) {
    const std::vector<std::string> names = namesIn(run.folder);
    run.temporaryLeft = anyName(names, isTemporary);
    run.recoverer = startChild("recover", run.folder, run.recoverOutput);
    ASSERT_GT(run.recoverer, 0);
  }

  void check(const KillRun& run, int recoverStatus) {
    SCOPED_TRACE("run " + std::to_string(run.index) +
                 (run.killsItself ? " (killed between write and move)" : "") + ", killed after " +
                 std::to_string(run.killAfterMs) + " ms");
    ASSERT_TRUE(WIFEXITED(recoverStatus) && WEXITSTATUS(recoverStatus) == 0) << "status " << recoverStatus;
    const EditLog log = readEditLog(run.editOutput);
    const Recovery recovery = readRecovery(run.recoverOutput);
    std::int64_t killedAtMs = run.killedAtMs;
    if (run.killsItself) {
      ASSERT_TRUE(log.selfKilledAtMs) << "the editor was not killed by the seam";
      killedAtMs = *log.selfKilledAtMs;
      EXPECT_TRUE(run.temporaryLeft) << "the written temporary file is there, not yet moved";
      EXPECT_EQ(recovery.candidates, 1) << "the file of the write before is whole";
    }
    // The newest edit printed more than 5 s before the kill.
    int mustHave = 0;
    for (const Edit& edit : log.edits)
      if (edit.atMs <= killedAtMs - kKeptWithinMs) mustHave = edit.n;

    ASSERT_GE(recovery.candidates, 0) << "the recovering program said nothing";
    ASSERT_LE(recovery.candidates, 1) << "one program ran in the folder";
    if (recovery.candidates == 0) {
      EXPECT_EQ(mustHave, 0) << "no file, though edit " << mustHave
                             << " was made more than 5 s before the kill";
      return;
    }
    ++recovered_;
    EXPECT_EQ(recovery.candidateLines.front().substr(0, 12), "candidate 1 ") << "its header reads";
    ASSERT_FALSE(recovery.failure) << *recovery.failure;
    ASSERT_TRUE(recovery.taskName) << "no document recovered";
    ASSERT_TRUE(recovery.taskName->starts_with("edit-")) << *recovery.taskName;
    const int n = std::stoi(recovery.taskName->substr(5));
    EXPECT_GE(n, mustHave) << "an edit made more than 5 s before the kill is missing";
    ASSERT_GE(n, 1);
    ASSERT_LE(n, static_cast<int>(log.edits.size())) << "an edit never made";
    // The time in the file is that of the edit's change: after the previous edit was printed and
    // no later than this one was.
    const Edit& edit = log.edits[static_cast<std::size_t>(n - 1)];
    ASSERT_EQ(edit.n, n);
    EXPECT_LE(recovery.changedAtMs, edit.atMs);
    if (n > 1) {
      EXPECT_GE(recovery.changedAtMs, log.edits[static_cast<std::size_t>(n - 2)].atMs);
    }

    const std::vector<std::string> after = namesIn(run.folder);
    EXPECT_FALSE(anyName(after, isRecoveryFile)) << "the recovered file was discarded";
    EXPECT_FALSE(anyName(after, isTemporary)) << "the ended program's temporary file was cleared";
    EXPECT_FALSE(anyName(after, [](const std::string& name) { return name.ends_with(".damaged"); }));
  }

  int probes_ = 0;
  int recovered_ = 0;
};

TEST_F(RecoveryKillTest, AKilledEditorLeavesAWholeRecentFileThatNobodyTakesWhileItRuns) {
  std::uint32_t seed = kDefaultSeed;
  if (const char* chosen = std::getenv("VARNO_RECOVERY_KILL_SEED"))
    seed = static_cast<std::uint32_t>(std::atoll(chosen));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> within(0.0, 1.0);

  TempDir dir;
  std::vector<KillRun> runs(kRuns);
  const double span = static_cast<double>(kLastKillMs - kFirstKillMs) / kRuns;
  for (int i = 0; i < kRuns; ++i) {
    KillRun& run = runs[static_cast<std::size_t>(i)];
    run.index = i;
    // One moment in each of kRuns equal stretches, so the moments cover the whole span.
    run.killAfterMs = kFirstKillMs + static_cast<std::int64_t>((i + within(random)) * span);
    run.folder = dir.file("run-" + std::to_string(i));
    run.editOutput = dir.file("edit-" + std::to_string(i) + ".txt");
    run.recoverOutput = dir.file("recover-" + std::to_string(i) + ".txt");
  }
  std::shuffle(runs.begin(), runs.end(), random);
  // The run that kills itself waits for its third write; others may kill it only if it never does.
  runs.front().killsItself = true;
  runs.front().killAfterMs = 30'000;

  std::size_t next = 0;
  std::vector<KillRun*> active;
  while (next < runs.size() || !active.empty()) {
    while (active.size() < kAtOnce && next < runs.size()) {
      KillRun& run = runs[next++];
      std::filesystem::create_directories(run.folder);
      run.started = std::chrono::steady_clock::now();
      run.editor = startChild("edit", run.folder, run.editOutput,
                              run.killsItself ? std::optional<int>(kSelfKillAtMove) : std::nullopt);
      ASSERT_GT(run.editor, 0);
      active.push_back(&run);
    }
    for (auto it = active.begin(); it != active.end();) {
      KillRun& run = **it;
      if (run.editor > 0) {
        probeWhileRunning(run);
        int status = 0;
        if (run.editor > 0 && ::waitpid(run.editor, &status, WNOHANG) == run.editor) editorEnded(run, status);
        if (run.editor > 0 &&
            std::chrono::steady_clock::now() - run.started >= std::chrono::milliseconds(run.killAfterMs)) {
          kill(run);
        }
        if (run.editor < 0) startRecovery(run);
        ++it;
        continue;
      }
      int status = 0;
      if (::waitpid(run.recoverer, &status, WNOHANG) == run.recoverer) {
        check(run, status);
        it = active.erase(it);
        continue;
      }
      ++it;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_GT(probes_, 0) << "no running program's file was ever probed";
  EXPECT_GT(recovered_, 0) << "no run lived long enough to write its file";
  std::cout << "[ summary  ] seed " << seed << ": " << kRuns << " kills, " << recovered_ << " recovered, "
            << probes_ << " running programs' files not offered\n";
}

}  // namespace
}  // namespace varno

#endif  // _WIN32
