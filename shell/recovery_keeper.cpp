#include "shell/recovery_keeper.h"

#include <exception>
#include <utility>

#include "editor/geometry/bpmn_export.h"

namespace varno {

RecoveryKeeper::RecoveryKeeper(RecoveryFolder& folder,
                               std::function<std::optional<RecoveryCapture>()> capture, After after,
                               Clock now)
    : folder_(folder),
      capture_(std::move(capture)),
      after_(std::move(after)),
      now_(std::move(now)),
      worker_([this] { work(); }) {}

RecoveryKeeper::~RecoveryKeeper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    pending_.reset();
  }
  wake_.notify_all();
  worker_.join();
}

void RecoveryKeeper::changed() {
  lastChangeMs_ = now_();
  if (!unwritten_) firstUnwrittenMs_ = lastChangeMs_;
  unwritten_ = true;
  if (timerArmed_) return;  // the first unwritten change already set the time
  timerArmed_ = true;
  after_(kDelayMs, [this, alive = std::weak_ptr<int>(alive_)] {
    if (alive.expired()) return;
    due();
  });
}

void RecoveryKeeper::due() {
  timerArmed_ = false;
  if (!unwritten_) return;
  const bool waitForQuiet =
      userActive_ && now_() - firstUnwrittenMs_ < kLongestQuietWaitMs && userActive_();
  if ((busy_ && busy_()) || waitForQuiet) {
    timerArmed_ = true;
    after_(kBusyRetryMs, [this, alive = std::weak_ptr<int>(alive_)] {
      if (alive.expired()) return;
      due();
    });
    return;
  }
  unwritten_ = false;
  std::optional<RecoveryCapture> capture = capture_();
  if (!capture) return;
  {
    std::lock_guard lock(mutex_);
    // A newer snapshot replaces one the worker has not taken yet.
    pending_ = Job{std::move(*capture), lastChangeMs_, generation_};
  }
  wake_.notify_one();
}

void RecoveryKeeper::clean() {
  unwritten_ = false;
  // Under both locks: a write holding replaceMutex_ finishes its move first, and the file goes
  // after it; a write that has not moved its file yet sees the new generation and drops it.
  std::lock_guard replacing(replaceMutex_);
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    pending_.reset();
  }
  folder_.removeOwn();
}

void RecoveryKeeper::flushForTesting() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !pending_ && !writing_; });
}

std::optional<std::string> RecoveryKeeper::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

std::uint64_t RecoveryKeeper::writesForTesting() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void RecoveryKeeper::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || pending_; });
    if (stopping_) break;
    Job job = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    write(std::move(job));
    lock.lock();
    writing_ = false;
    if (!pending_) idle_.notify_all();
  }
  writing_ = false;
  idle_.notify_all();
}

void RecoveryKeeper::write(Job job) {
  std::optional<std::string> error;
  bool declined = false;
  try {
    // A model of the worker's own: the snapshot's shared parts are immutable, so the user
    // interface may go on changing the live model meanwhile.
    std::string xml;
    {
      const std::unique_ptr<DiagramModel> model = job.capture.content.restore();
      xml = exportBpmn(*model);
    }
    RecoveryDocument document;
    document.displayName = std::move(job.capture.displayName);
    document.path = std::move(job.capture.path);
    document.changedAtMs = job.changedAtMs;
    document.xml = std::move(xml);
    const std::string bytes = encodeRecoveryDocument(document);
    document = {};
    const Result<void> written = folder_.write(bytes, [&](const std::function<void()>& replace) {
      std::lock_guard replacing(replaceMutex_);
      if (job.generation != generation_) {
        declined = true;  // clean() came after this snapshot was taken
        return false;
      }
      replace();
      return true;
    });
    if (!written && !declined) error = written.error();
  } catch (const std::exception&) {
    error = std::string(recovery_text::kCannotWrite);
  }
  std::lock_guard lock(mutex_);
  if (declined) return;
  lastError_ = std::move(error);
  if (!lastError_) ++writes_;
}

}  // namespace varno
