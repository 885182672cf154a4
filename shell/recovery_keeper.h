#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "editor/history/history_snapshot.h"
#include "shell/recovery.h"

namespace varno {

// What the keeper writes: taken on the user-interface thread, cheaply (a history snapshot shares
// what did not change with the snapshots before it).
struct RecoveryCapture {
  HistorySnapshot content;  // BpmnEditor::currentSnapshot() gives it
  std::string displayName;
  std::optional<std::string> path;
};

// Keeps this program's recovery file up to date while the document has unsaved changes. On the
// user-interface thread it only takes a snapshot when a write is due; one worker thread turns
// the snapshot into the document's text and writes the file.
class RecoveryKeeper {
 public:
  // Runs `task` on the user-interface thread after `ms` milliseconds.
  using After = std::function<void(int ms, std::function<void()> task)>;
  // Milliseconds since the Unix epoch.
  using Clock = std::function<std::int64_t()>;
  // The longest a change waits before a write of it is due.
  static constexpr int kDelayMs = 2000;
  // How long a due write waits while the user is in the middle of a gesture or typing.
  static constexpr int kBusyRetryMs = 250;
  // Typing or pointing holds a due write back at most this long after the first change it
  // writes, so that every change is on disk within 5 seconds.
  static constexpr int kLongestQuietWaitMs = 3500;

  // `capture` is called on the user-interface thread when a write is due; none: nothing to write.
  RecoveryKeeper(RecoveryFolder& folder, std::function<std::optional<RecoveryCapture>()> capture, After after,
                 Clock now);
  // Stops the worker: a write in progress finishes, nothing new starts. The file stays (an end
  // like a crash keeps it; removing it is clean()'s work).
  ~RecoveryKeeper();
  RecoveryKeeper(const RecoveryKeeper&) = delete;
  RecoveryKeeper& operator=(const RecoveryKeeper&) = delete;

  // User-interface thread: the document changed and has unsaved changes. A write is due at most
  // kDelayMs after the first change not yet written, so continuous editing is still written
  // about every kDelayMs.
  void changed();
  // User-interface thread: the document has no unsaved changes any more (clean save, discard,
  // new, open, exit). Pending work is dropped and the file removed; a write already running
  // cannot bring the file back afterwards.
  void clean();
  // While `busy` answers true (a pointer drag is under way), a due write waits kBusyRetryMs and
  // asks again, so that taking its snapshot never holds up a step of the gesture.
  void setBusy(std::function<bool()> busy) { busy_ = std::move(busy); }
  // While `active` answers true (the user pressed a key or moved the pointer a moment ago), a
  // due write waits kBusyRetryMs and asks again, until kLongestQuietWaitMs after the first change
  // it writes; then it is taken between two inputs.
  void setUserActive(std::function<bool()> active) { userActive_ = std::move(active); }
  // Waits until no write is running or waiting for the worker (tests).
  void flushForTesting();

  // The message of the last write that failed, none once a later one succeeded.
  std::optional<std::string> lastError() const;
  // How many recovery files the worker has written (tests and benchmarks).
  std::uint64_t writesForTesting() const;

 private:
  struct Job {
    RecoveryCapture capture;
    std::int64_t changedAtMs = 0;
    std::uint64_t generation = 0;
  };

  void due();
  void work();
  void write(Job job);

  RecoveryFolder& folder_;
  std::function<std::optional<RecoveryCapture>()> capture_;
  After after_;
  Clock now_;
  std::function<bool()> busy_;
  std::function<bool()> userActive_;

  // User-interface thread only.
  bool unwritten_ = false;   // changes since the last capture
  bool timerArmed_ = false;  // a due() is on its way
  std::int64_t lastChangeMs_ = 0;
  std::int64_t firstUnwrittenMs_ = 0;  // the first change since the last capture
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // due() tasks run only while it lives

  // Shared with the worker. `generation_` changes under both mutexes (clean), so either one is
  // enough to read it; the worker reads it under replaceMutex_ and moves the file under it too.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job came or the keeper stops (worker)
  std::condition_variable idle_;  // the worker has nothing left to do (flushForTesting)
  std::optional<Job> pending_;
  bool writing_ = false;
  bool stopping_ = false;
  std::uint64_t generation_ = 0;
  std::optional<std::string> lastError_;
  std::uint64_t writes_ = 0;
  std::mutex replaceMutex_;

  std::thread worker_;  // last: starts once everything above exists
};

}  // namespace varno
