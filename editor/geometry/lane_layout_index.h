#pragma once

// A containment index for a pass of lane-stack layouts: the lanes of the model grouped by
// parent, and its content elements sorted by the y of their centre, so that asking what a lane
// holds does not scan the whole model for every lane.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "editor/model/diagram_model.h"

namespace varno::lane_support {

class LaneLayoutIndex {
 public:
  // Indexes the model as it stands. The model's id lookup must lead every element it holds back
  // to that element (as it does after reading a document or any model operation). While the
  // index is in use the model must keep its elements (none added or removed) and its lane
  // relations; bounds may change, and content elements whose bounds change are reported through
  // moved().
  explicit LaneLayoutIndex(const DiagramModel& model);

  // False when the model holds more elements than ids it can look up (a repeated id). The
  // answers below identify elements by position; they equal the id-based queries only when
  // every element is found under its own id.
  bool usable() const { return usable_; }

  // The position in model.elements of the element with this id, or nothing.
  std::optional<std::size_t> position(std::string_view id) const;

  // Positions of the direct child lanes of a pool or lane, in model order; the same elements
  // as childLanes (empty for anything else).
  void childLanes(std::size_t container, std::vector<std::size_t>& out) const;

  // Positions of what a lane holds, in model order: its child lanes and the content elements
  // whose centre it contains; the same elements as containedElementIds of the lane.
  void laneContents(std::size_t lane, std::vector<std::size_t>& out);

  // Records that the bounds of the element at this position changed; its centre is read again
  // before the next answer.
  void moved(std::size_t position);

 private:
  // A content element by the centre of its bounds.
  struct Entry {
    double cy = 0;
    double cx = 0;
    std::size_t position = 0;
  };

  Entry entryAt(std::size_t position) const;
  // Re-sorts the entries of the elements reported as moved.
  void refresh();

  const DiagramModel& model_;
  bool usable_ = false;
  std::vector<Entry> byCentreY_;  // by cy, then position; centres whose y is not a number left out
  std::vector<std::size_t> topLevelLanes_;
  std::unordered_map<std::string_view, std::vector<std::size_t>> lanesByParent_;
  std::vector<std::size_t> pending_;  // moved content elements not yet re-sorted
  std::vector<char> isPending_;       // by position
};

}  // namespace varno::lane_support
