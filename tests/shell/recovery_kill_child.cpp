// The program the recovery kill test starts, kills and starts again.
//
//   recovery_kill_child edit <folder>     edits a document until it is killed: every 100 ms it
//                                         renames Task_1 to "edit-N", tells its recovery keeper and
//                                         prints "N <ms since the epoch>"
//   recovery_kill_child recover <folder>  lists what programs that no longer run left in the
//                                         folder ("candidates <count>", then "candidate <readable>
//                                         <changed at>" for each), opens the newest and prints
//                                         "recovered <task name> <changed at>" or "failed <message>"
//
// With VARNO_RECOVERY_TEST_KILL_AT_MOVE=<n> in its environment, the editing program kills itself
// on its n-th recovery write, after the temporary file is written and flushed and before it is
// moved onto the recovery file, printing "killed <ms since the epoch>" first.

#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "recovery_test_support.h"
#include "shell/recovery.h"
#include "shell/recovery_keeper.h"

namespace {

using namespace varno;

constexpr int kEditEveryMs = 100;
constexpr auto kLongestRun = std::chrono::seconds(60);  // an editor nobody kills ends by itself

std::int64_t epochMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void printLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// Kills the program on its n-th move onto a recovery file, between the temporary file and the move.
class KillingFileSystem : public testing::ForwardingFileSystem {
 public:
  explicit KillingFileSystem(int killAt) : killAt_(killAt) {}
  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    if (target.ends_with(RecoveryFolder::kFileSuffix) && ++moves_ == killAt_) {
      printLine("killed " + std::to_string(epochMs()));
      ::raise(SIGKILL);
    }
    return ForwardingFileSystem::replace(source, target);
  }

 private:
  int killAt_;
  mutable std::atomic<int> moves_{0};
};

// A single-threaded event loop: tasks run on this thread at their time.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  void after(int ms, std::function<void()> task) {
    tasks_.emplace(Clock::now() + std::chrono::milliseconds(ms), std::move(task));
  }
  void runUntil(Clock::time_point end) {
    while (!tasks_.empty() && Clock::now() < end) {
      const auto first = tasks_.begin();
      if (first->first > Clock::now()) {
        std::this_thread::sleep_until(std::min(first->first, end));
        continue;
      }
      std::function<void()> task = std::move(first->second);
      tasks_.erase(first);
      task();
    }
  }

 private:
  std::multimap<Clock::time_point, std::function<void()>> tasks_;
};

int edit(const std::string& folderPath) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the test
#endif
  const char* killAt = std::getenv("VARNO_RECOVERY_TEST_KILL_AT_MOVE");
  std::optional<KillingFileSystem> killing;
  if (killAt) killing.emplace(std::atoi(killAt));
  const FileSystem& fs = killing ? static_cast<const FileSystem&>(*killing) : platform_file_system();

  RecoveryFolder folder(folderPath, newRecoveryOwnerId(), fs);
  if (!folder.usable()) return 2;
  testing::HeadlessEditor document(testing::recoverySample("edit-0"));
  EventLoop loop;
  RecoveryKeeper keeper(
      folder,
      [&]() -> std::optional<RecoveryCapture> {
        std::optional<HistorySnapshot> content = document.editor->currentSnapshot();
        if (!content) return std::nullopt;
        return RecoveryCapture{std::move(*content), "Quy trình thử.bpmn", std::nullopt};
      },
      [&](int ms, std::function<void()> task) { loop.after(ms, std::move(task)); }, epochMs);

  int n = 0;
  std::function<void()> step = [&] {
    ++n;
    document.renameTask("edit-" + std::to_string(n));
    keeper.changed();
    printLine(std::to_string(n) + " " + std::to_string(epochMs()));
    loop.after(kEditEveryMs, step);
  };
  loop.after(kEditEveryMs, step);
  loop.runUntil(EventLoop::Clock::now() + kLongestRun);
  return 3;  // nobody killed it
}

int recover(const std::string& folderPath) {
  RecoveryFolder folder(folderPath, newRecoveryOwnerId());
  if (!folder.usable()) return 2;
  const std::vector<RecoveryCandidate> candidates = folder.leftBehind();
  printLine("candidates " + std::to_string(candidates.size()));
  for (const RecoveryCandidate& candidate : candidates)
    printLine("candidate " + std::to_string(candidate.readable ? 1 : 0) + " " +
              std::to_string(candidate.changedAtMs));
  if (candidates.empty()) return 0;
  const auto document = folder.open(candidates.front());
  if (!document) {
    printLine("failed " + document.error());
    return 0;
  }
  const std::optional<std::string> name = testing::taskNameIn(document->xml);
  printLine("recovered " + name.value_or("?") + " " + std::to_string(document->changedAtMs));
  folder.discard(candidates.front());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 64;
  const std::string mode = argv[1];
  if (mode == "edit") return edit(argv[2]);
  if (mode == "recover") return recover(argv[2]);
  return 64;
}
