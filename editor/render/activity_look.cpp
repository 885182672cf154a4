/*
 * Decides whether an activity is drawn open or collapsed and which markers run along its bottom
 * edge. The answers come from the element's category and type, its shape's attributes and its kept
 * XML children; the model is needed only to look up the children of a subprocess.
 * activityMarkersOf takes the expanded state as an argument instead of working it out.
 */
#include "editor/render/activity_look.h"

namespace varno {

namespace {

bool isSubprocessLike(const ElementRecord& element) {
  return element.category == Category::Subprocess || element.type == "adHocSubProcess" ||
         element.type == "callActivity";
}

// Tests the centre only, with strict bounds. With outer spanning x 100 to 200, an inner shape at x
// 90, width 40, has its centre at 110 and passes; a centre at exactly 100 does not.
bool liesInside(const Bounds& inner, const Bounds& outer) {
  const double cx = inner.x + inner.width / 2;
  const double cy = inner.y + inner.height / 2;
  return cx > outer.x && cx < outer.right() && cy > outer.y && cy < outer.bottom();
}

// The kept child element of the activity with this qualified name, or null.
const XmlFragment* keptChild(const ElementRecord& element, std::string_view name) {
  for (const XmlFragment& child : element.extraContent)
    if (child.name == name) return &child;
  return nullptr;
}

}  // namespace

bool isExpandedActivity(const DiagramModel& model, const ElementRecord& element) {
  if (!isSubprocessLike(element)) return false;
  if (element.di) {
    if (const std::string* expanded = element.di->attrs.find("isExpanded")) return *expanded == "true";
  }
  // With no isExpanded attribute a call activity is collapsed; only subprocesses go on to the
  // geometric test.
  if (element.category != Category::Subprocess && element.type != "adHocSubProcess") return false;
  for (const std::string& childId : element.subprocessChildren) {
    const ElementRecord* child = model.element(childId);
    if (child && child->di && liesInside(child->bounds, element.bounds)) return true;
  }
  return false;
}

ActivityMarkers activityMarkersOf(const ElementRecord& element, bool expanded) {
  ActivityMarkers out;
  // There is no bounds check: the switch adds at most one marker and the three tests below one
  // each, which just fills the four slots.
  const auto add = [&](std::string_view icon, std::string_view classes) { out.items[out.count++] = {icon, classes}; };
  switch (loopMarkerOf(element)) {
    case LoopMarker::Loop:
      add("loopMarker", "varno-bpmn-activity-marker varno-bpmn-canvas-marker varno-bpmn-loop-marker");
      break;
    case LoopMarker::Sequential:
      add("sequentialMultiInstanceMarker",
          "varno-bpmn-activity-marker varno-bpmn-canvas-marker varno-bpmn-multi-instance-marker is-sequential");
      break;
    case LoopMarker::Parallel:
      add("parallelMultiInstanceMarker",
          "varno-bpmn-activity-marker varno-bpmn-canvas-marker varno-bpmn-multi-instance-marker is-parallel");
      break;
    case LoopMarker::None: break;
  }
  if (element.attrs.is("isForCompensation", "true"))
    add("compensationMarker", "varno-bpmn-activity-marker varno-bpmn-canvas-marker varno-bpmn-compensation-marker");
  if (!expanded && (element.category == Category::Subprocess || element.type == "adHocSubProcess"))
    add("subProcessMarker", "varno-bpmn-subprocess-marker varno-bpmn-canvas-marker");
  if (element.type == "adHocSubProcess")
    add("adHocMarker", "varno-bpmn-activity-marker varno-bpmn-canvas-marker varno-bpmn-ad-hoc-marker");
  return out;
}

bool mayBeExpanded(const ElementRecord& element) { return isSubprocessLike(element); }

LoopMarker loopMarkerOf(const ElementRecord& element) {
  if (element.extraContent.empty()) return LoopMarker::None;
  // A standard loop wins when both kinds of child are present. A multi-instance child without
  // isSequential="true" counts as parallel.
  if (keptChild(element, "bpmn:standardLoopCharacteristics")) return LoopMarker::Loop;
  const XmlFragment* multi = keptChild(element, "bpmn:multiInstanceLoopCharacteristics");
  if (!multi) return LoopMarker::None;
  return multi->attrs.is("isSequential", "true") ? LoopMarker::Sequential : LoopMarker::Parallel;
}

}  // namespace varno
