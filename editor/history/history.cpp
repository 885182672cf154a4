/*
 * Moves a model between snapshots held on an undo and a redo stack. Each stack has a parallel list
 * of state numbers, pushed and popped together with it so that positions match. The base snapshot
 * is what the next capture is compared with, so undo and redo capture the current content first
 * and only then make the restored step the new base.
 */
#include "editor/history/history.h"

#include <utility>

namespace varno {

HistorySnapshot History::snapshotOf(const DiagramModel& model) {
  // The first capture, and the first one after reset(), has no base to share with.
  HistorySnapshot snapshot = captureSnapshot(model, base_ ? &*base_ : nullptr);
  base_ = snapshot;
  return snapshot;
}

bool History::record(HistorySnapshot snapshot) {
  // A change follows: whatever it does, the model's content is not known to match any step.
  if (!undo_.empty() && undo_.back() == snapshot) {
    state_ = freshState();
    return false;
  }
  undo_.push_back(std::move(snapshot));
  // Stores the state before the change: the first record() saves 1 and moves on to 2, so an undo
  // gives 1 back.
  undoStates_.push_back(state_);
  while (undo_.size() > kLimit) {
    undo_.pop_front();
    undoStates_.pop_front();
  }
  redo_.clear();
  redoStates_.clear();
  state_ = freshState();
  return true;
}

void History::pushUndo(HistorySnapshot snapshot) {
  undo_.push_back(std::move(snapshot));
  // No state is passed in with the snapshot, so it gets a number no earlier step has.
  undoStates_.push_back(freshState());
}

void History::pushRedo(HistorySnapshot snapshot) {
  redo_.push_back(std::move(snapshot));
  redoStates_.push_back(freshState());
}

std::optional<HistorySnapshot> History::popUndo() {
  if (undo_.empty()) return std::nullopt;
  HistorySnapshot snapshot = std::move(undo_.back());
  undo_.pop_back();
  undoStates_.pop_back();
  return snapshot;
}

std::optional<HistorySnapshot> History::popRedo() {
  if (redo_.empty()) return std::nullopt;
  HistorySnapshot snapshot = std::move(redo_.back());
  redo_.pop_back();
  redoStates_.pop_back();
  return snapshot;
}

void History::restore(const HistorySnapshot& snapshot, DiagramModel& model, RestoredRecords* changed) {
  // What the model holds now, sharing with what it last matched everything still the same.
  const HistorySnapshot now = snapshotOf(model);
  snapshot.restoreOver(model, now, changed);
  base_ = snapshot;
  state_ = freshState();
}

bool History::undo(DiagramModel& model, RestoredRecords* changed) {
  if (undo_.empty()) return false;
  HistorySnapshot now = snapshotOf(model);
  undo_.back().restoreOver(model, now, changed);
  base_ = std::move(undo_.back());
  undo_.pop_back();
  redo_.push_back(std::move(now));
  redoStates_.push_back(state_);
  state_ = undoStates_.back();
  undoStates_.pop_back();
  return true;
}

bool History::redo(DiagramModel& model, RestoredRecords* changed) {
  if (redo_.empty()) return false;
  HistorySnapshot now = snapshotOf(model);
  redo_.back().restoreOver(model, now, changed);
  base_ = std::move(redo_.back());
  redo_.pop_back();
  undo_.push_back(std::move(now));
  undoStates_.push_back(state_);
  state_ = redoStates_.back();
  redoStates_.pop_back();
  return true;
}

// lastState_ keeps counting, so a state number remembered from before the reset does not come up
// again.
void History::reset() {
  undo_.clear();
  redo_.clear();
  undoStates_.clear();
  redoStates_.clear();
  base_.reset();
  state_ = freshState();
}

}  // namespace varno
