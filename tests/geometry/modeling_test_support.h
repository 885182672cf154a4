/*
 * Gives the model-level tests readable failure output and one strict equality check. GoogleTest
 * picks up the PrintTo overloads when an assertion on a record fails, and expectSameModel compares
 * two models record by record, then checks that lookups by id still lead into the model's own
 * lists.
 */
#pragma once

// Helpers shared by the tests of the model-level modeling operations.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/geometry/modeling_ops.h"

namespace varno {

namespace testing_support {
// The leading space separates a list from whatever was printed before it, so calls can be chained
// on one line.
inline void printList(const char* name, const std::vector<std::string>& list, std::ostream* os) {
  *os << " " << name << " [";
  for (std::size_t i = 0; i < list.size(); ++i) *os << (i ? ", " : "") << list[i];
  *os << "]";
}
}  // namespace testing_support

// A readable summary of a record in assertion messages.
inline void PrintTo(const ElementRecord& e, std::ostream* os) {
  *os << e.type << " " << e.id << " (" << e.bounds.x << ", " << e.bounds.y << ", " << e.bounds.width << " x "
      << e.bounds.height << ") default " << e.defaultFlowId.value_or("-") << " attrs {";
  for (const auto& [k, v] : e.attrs) *os << k << "=" << v << " ";
  *os << "}";
  testing_support::printList("in", e.incoming, os);
  testing_support::printList("out", e.outgoing, os);
  testing_support::printList("laneRefs", e.laneRefs, os);
}
// Has to live in the namespace of FlowRecord, because GoogleTest finds PrintTo by
// argument-dependent lookup.
inline void PrintTo(const FlowRecord& f, std::ostream* os) {
  *os << f.type << " " << f.id << " " << f.sourceRef << " -> " << f.targetRef << " \"" << f.name << "\" "
      << f.waypoints.size() << " points";
}

}  // namespace varno

namespace varno::testing_support {

inline ShapeDescriptor ofType(const std::string& type) {
  ShapeDescriptor d;
  d.type = type;
  return d;
}

// Everything a snapshot holds, compared record by record, plus the indexes.
inline void expectSameModel(const DiagramModel& actual, const DiagramModel& expected) {
  // A fatal assertion leaves this helper at once, so the loop below can't index past the end of a
  // shorter list; the calling test still carries on.
  ASSERT_EQ(actual.elements.size(), expected.elements.size());
  for (std::size_t i = 0; i < expected.elements.size(); ++i) {
    SCOPED_TRACE(expected.elements[i].id);
    EXPECT_EQ(actual.elements[i], expected.elements[i]);
  }
  ASSERT_EQ(actual.flows.size(), expected.flows.size());
  for (std::size_t i = 0; i < expected.flows.size(); ++i) {
    SCOPED_TRACE(expected.flows[i].id);
    EXPECT_EQ(actual.flows[i], expected.flows[i]);
  }
  EXPECT_EQ(actual.usedIds, expected.usedIds);
  EXPECT_EQ(actual.selectedId, expected.selectedId);
  EXPECT_EQ(actual.selectedIds, expected.selectedIds);
  EXPECT_EQ(actual.drilldownParent, expected.drilldownParent);
  // Compares addresses, not values: an index left pointing at a stale or copied record fails even
  // when the contents match.
  for (const ElementRecord& e : actual.elements) EXPECT_EQ(actual.element(e.id), &e);
  for (const FlowRecord& f : actual.flows) EXPECT_EQ(actual.flow(f.id), &f);
}

}  // namespace varno::testing_support
