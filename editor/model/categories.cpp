/*
 * Sorts BPMN type names into categories, answers yes/no questions about them, and gives new
 * elements their starting bounds. categoryOf holds the naming rules, and defaultBounds goes
 * through it to pick a size. The category predicates compare enum values, while the type
 * predicates search the header's arrays. Nothing here keeps state, so calls can come in any order.
 */
#include "editor/model/categories.h"

#include <algorithm>

namespace varno {

namespace {

bool endsWith(std::string_view text, std::string_view suffix) {
  // The length test must come first: with a shorter text the unsigned subtraction would wrap, and
  // substr would throw std::out_of_range.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view type) {
  return std::find(list.begin(), list.end(), type) != list.end();
}

}  // namespace

Category categoryOf(std::string_view type) {
  if (type == "participant") return Category::Pool;
  if (type == "lane") return Category::Lane;
  if (type == "process" || type == "collaboration") return Category::Container;
  if (endsWith(type, "Event")) return Category::Event;
  if (endsWith(type, "Gateway")) return Category::Gateway;
  if (type == "subProcess" || type == "transaction") return Category::Subprocess;
  // The search is case-sensitive, so "userTask" matches on "Task" but plain "task" needs its own
  // comparison.
  if (type.find("Task") != std::string_view::npos || type == "task" || type == "callActivity")
    return Category::Activity;
  if (type == "dataObject" || type == "dataObjectReference") return Category::Document;
  if (type == "dataStoreReference") return Category::Database;
  if (type == "textAnnotation") return Category::Annotation;
  if (type == "group") return Category::Group;
  // Unknown names end here, and so do flow types such as "sequenceFlow"; a Shape result doesn't
  // prove that the type is drawable.
  return Category::Shape;
}

std::string_view categoryName(Category category) {
  switch (category) {
    case Category::Event: return "event";
    case Category::Gateway: return "gateway";
    case Category::Activity: return "activity";
    case Category::Subprocess: return "subprocess";
    case Category::Document: return "document";
    case Category::Database: return "database";
    case Category::Annotation: return "annotation";
    case Category::Group: return "group";
    case Category::Pool: return "pool";
    case Category::Lane: return "lane";
    case Category::Container: return "container";
    case Category::Shape: return "shape";
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return "shape";
}

bool isFlowNodeCategory(Category c) {
  return c == Category::Activity || c == Category::Event || c == Category::Gateway ||
         c == Category::Subprocess;
}

bool isDataCategory(Category c) { return c == Category::Document || c == Category::Database; }

bool isActivityLike(Category c) { return c == Category::Activity || c == Category::Subprocess; }

bool isContainerCategory(Category c) {
  return c == Category::Container || c == Category::Pool || c == Category::Lane;
}

bool isFlowType(std::string_view type) { return listed(flowTypes, type); }
bool isShapeType(std::string_view type) { return listed(shapeTypes, type); }
bool isContainerType(std::string_view type) { return listed(containerTypes, type); }

Bounds defaultBounds(std::string_view type, std::size_t index) {
  const double column = static_cast<double>(index % 5);
  // The division is done on integers, so the row stays whole: index 7 gives column 2, row 1, hence
  // x 530 and y 250.
  const double row = static_cast<double>(index / 5);
  const double gx = 150 + column * 190;
  const double gy = 120 + row * 130;
  switch (categoryOf(type)) {
    case Category::Event: return {gx, gy, 36, 36};
    case Category::Gateway: return {gx, gy, 50, 50};
    case Category::Document: return {gx, gy, 72, 82};
    case Category::Database: return {gx, gy, 76, 76};
    case Category::Annotation: return {gx, gy, 170, 72};
    // Pools and lanes skip the grid and stack by index: pools step 120 at height 110, leaving gaps
    // of 10.
    case Category::Pool: return {40, 40 + static_cast<double>(index) * 120, 1100, 110};
    case Category::Lane: return {70, 60 + static_cast<double>(index) * 95, 1040, 90};
    default: return {gx, gy, 120, 80};
  }
}

}  // namespace varno
