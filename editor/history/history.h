#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "editor/history/history_snapshot.h"

namespace varno {

// The undo and redo stacks of one editor. New snapshots are captured against the snapshot the
// model last matched, so consecutive steps share everything that did not change.
class History {
 public:
  // Most snapshots the undo stack keeps.
  static constexpr std::size_t kLimit = 80;

  // The snapshot of the model's current content.
  HistorySnapshot snapshotOf(const DiagramModel& model);
  // Stores a snapshot taken before a change: nothing when it equals the newest undo step
  // (answers false); otherwise pushes it, drops the oldest beyond the limit, empties the redo
  // stack and answers true.
  bool record(HistorySnapshot snapshot);
  // Pushes onto the undo stack with no limit and no equality test (a redo's current state).
  void pushUndo(HistorySnapshot snapshot);
  // Pushes onto the redo stack (an undo's current state).
  void pushRedo(HistorySnapshot snapshot);
  // Takes the newest undo step, or nothing when there is none.
  std::optional<HistorySnapshot> popUndo();
  // Takes the newest redo step, or nothing when there is none.
  std::optional<HistorySnapshot> popRedo();
  // Empties both stacks and forgets what the model last matched.
  void reset();
  // Notes that the model now holds exactly this snapshot's content.
  void matchedBy(const HistorySnapshot& snapshot) { base_ = snapshot; }
  // Makes the model hold the snapshot's content, as snapshot.restore() would, by changing only
  // the records, ids and texts that differ from what the model holds now; then notes it. The
  // stretches of records it replaced go into `changed` when given.
  void restore(const HistorySnapshot& snapshot, DiagramModel& model, RestoredRecords* changed = nullptr);
  // Pushes the model's content onto the redo stack and makes the model hold the newest undo
  // step, changing only what differs (as restore does); false when there is nothing to undo.
  bool undo(DiagramModel& model, RestoredRecords* changed = nullptr);
  // The same towards the newest redo step; false when there is nothing to redo.
  bool redo(DiagramModel& model, RestoredRecords* changed = nullptr);

  // Which content the model holds, as far as the recorded steps tell: every change recorded by
  // record() gives a new state, an undo or redo gives back the state of the step it restores,
  // and restore() and reset() give new ones. Equal states mean equal content; different states
  // usually mean different content (a recorded change may have changed nothing). Comparing
  // states costs nothing, unlike comparing snapshots.
  std::uint64_t currentState() const { return state_; }

  bool canUndo() const { return !undo_.empty(); }
  bool canRedo() const { return !redo_.empty(); }
  // Undo steps, oldest first.
  const std::deque<HistorySnapshot>& undoStack() const { return undo_; }
  // Redo steps, newest last.
  const std::vector<HistorySnapshot>& redoStack() const { return redo_; }

 private:
  std::deque<HistorySnapshot> undo_;
  std::vector<HistorySnapshot> redo_;
  std::optional<HistorySnapshot> base_;
  // The state of each step, beside undo_ and redo_.
  std::deque<std::uint64_t> undoStates_;
  std::vector<std::uint64_t> redoStates_;
  std::uint64_t state_ = 1;
  std::uint64_t lastState_ = 1;

  std::uint64_t freshState() { return ++lastState_; }
};

}  // namespace varno
