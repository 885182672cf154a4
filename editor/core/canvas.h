#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry_types.h"

namespace varno {

class BpmnEditor;

// Fields to merge into the stored view box; absent ones stay as they are.
struct PartialViewBox {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
};

// The zoom level that fits the view to the content.
inline constexpr std::string_view kFitViewport = "fit-viewport";

// The "canvas" service: view operations of one editor for outside callers.
class Canvas {
 public:
  explicit Canvas(BpmnEditor& editor) : editor_(editor) {}

  // Sets the scale to the level clamped to [0.2, 4], redraws and applies the view; a level that
  // is not a finite number changes nothing. Answers the scale.
  double zoom(double level);
  // "fit-viewport" fits the view to the content; any other text changes nothing. Answers the
  // scale.
  double zoom(std::string_view level);
  // The current scale, unchanged.
  double zoom() const;
  // Fits the view to the content.
  void fitViewport();
  // Fits the view again after the canvas changed size.
  void resized();
  // Merges the given finite fields into the stored view box and applies it; answers a copy of
  // the stored (not the displayed) view box.
  Bounds viewbox(const PartialViewBox& changes = {});
  // Adds a style class to the drawn node of that id; false when nothing with that id is drawn.
  bool addMarker(std::string_view id, std::string_view className);
  // Removes a style class from the drawn node of that id; false when it did not carry it.
  bool removeMarker(std::string_view id, std::string_view className);
  // The classes added to the drawn node of that id, in the order they were added.
  std::vector<std::string> markers(std::string_view id) const;

 private:
  BpmnEditor& editor_;
};

}  // namespace varno
