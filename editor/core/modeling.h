#pragma once

// The editor's "modeling" service: every editing operation records one undo step, changes the
// model, sets the selection, redraws and fires one event. Elements and flows are named by id;
// callers holding a record pass its `id`.
//
// Event payload members: element and flow members are `const ElementRecord*` /
// `const FlowRecord*` pointing at the live records (nullptr for none); `elements` and
// `children` are `std::vector<const ElementRecord*>`; `id`, `removed`, `position`, `url`,
// `reason` and `axis` are `std::string`; `moved` and `resized` are `std::vector<std::string>`;
// `active`, `valid` are `bool`; `amount` is `double`; `origin` is `std::optional<Point>`;
// `colors` is a `ColorPatch`, `properties` an `ElementProperties`, `descriptor` a
// `ShapeDescriptor`, `decision` an `InsertDecision`.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/geometry/flow_labels.h"
#include "editor/geometry/lanes.h"
#include "editor/geometry/modeling_ops.h"
#include "editor/geometry/routing.h"
#include "editor/geometry/space_tool.h"
#include "editor/model/diagram_model.h"
#include "editor/model/rules.h"
#include "editor/core/editor_access.h"

namespace varno {

class Modeling {
 public:
  explicit Modeling(EditorAccess& editor);

  // ---- Colours and properties ----

  // Merges colours into each named element ("element.color" / "element.color.changed").
  void setColor(const std::vector<std::string>& elementIds, const ColorPatch& colors);
  void setColor(std::string_view elementId, const ColorPatch& colors);
  // Applies properties ("element.properties" / "element.properties.changed"); answers the
  // element, or nothing when it does not exist.
  ElementRecord* updateProperties(std::string_view elementId, const ElementProperties& properties);
  // Retypes the element and applies the change's properties when the change rule allows it
  // ("element.change" / "element.changed"); a refusal records nothing and fires
  // "element.change.rejected" with the decision. Answers the element, or nothing.
  ElementRecord* changeObject(std::string_view elementId, const ObjectChange& change);
  // The change rule's decision; changes nothing.
  ChangeDecision validateChange(std::string_view elementId, const ObjectChange& change) const;

  // ---- Creating and connecting ----

  // Creates a shape with `position` as its top-left corner ("shape.create" / "shape.added") and
  // selects it; answers it, or nothing without a model.
  ElementRecord* createShape(const ShapeDescriptor& descriptor, std::optional<Point> position = std::nullopt);
  // Appends a shape to the source and connects them ("shape.append" / "shape.appended", or
  // "shape.added" when the connection was refused); answers nothing, recording nothing, when the
  // source does not exist.
  std::optional<AppendResult> appendShape(std::string_view sourceId, const ShapeDescriptor& descriptor = {});
  // Connects two elements ("connection.create" / "connection.added") and selects the flow;
  // answers it, or nothing when an end is missing or the rule refuses.
  FlowRecord* connect(std::string_view sourceId, std::string_view targetId,
                      const ConnectOptions& options = {});
  // The connection rule's decision; changes nothing.
  ConnectionDecision validateConnection(std::string_view sourceId, std::string_view targetId,
                                        const ConnectOptions& options = {}) const;
  // The insertion rule's decision for the descriptor's type; changes nothing.
  InsertDecision validateConnectionInsertion(std::string_view flowId,
                                             const ShapeDescriptor& descriptor = {}) const;
  // Drops a new node onto a sequence flow ("connection.insert" / "connection.inserted") and
  // selects it. A refusal by the rule records nothing; a refusal of a new connection rolls the
  // change back; both fire "connection.insert.rejected" without redrawing. Answers the result or
  // nothing.
  std::optional<InsertResult> insertShapeOnConnection(std::string_view flowId,
                                                      const ShapeDescriptor& descriptor = {});

  // ---- Removing ----

  // Removes an element with its flows ("shape.remove" / "shape.removed"); answers whether it existed.
  bool removeShape(std::string_view elementId);
  // Removes a flow ("connection.remove" / "connection.removed"); answers whether it existed.
  bool removeConnection(std::string_view flowId);

  // ---- Flows ----

  // Re-routes a flow from endpoint controls ("connection.waypoints" /
  // "connection.waypoints.changed"); answers the flow, or nothing.
  FlowRecord* updateWaypoints(std::string_view flowId, const Waypoints& points,
                              const RouteOptions& options = {});
  // Makes the flow its source's default, or clears it when it is ("connection.default" /
  // "connection.default.changed"); answers what changed, or nothing for an unsuitable flow.
  std::optional<DefaultFlowToggle> toggleDefaultFlow(std::string_view flowId);
  // Stores a label box for a flow ("connection.label" / "connection.label.changed", fired only on
  // success); answers the flow, or nothing.
  FlowRecord* updateLabelPosition(std::string_view flowId, const LabelPlacement& placement);

  // ---- Geometry, pools and lanes ----

  // Moves an element ("shape.move" / "shape.moved", fired only on success); answers it or nothing.
  ElementRecord* moveShape(std::string_view elementId, const MovePlacement& placement);
  // Resizes an element ("shape.resize" / "shape.resized", fired only on success); answers it or nothing.
  ElementRecord* resizeShape(std::string_view elementId, const ResizeRequest& size);
  // Adds a lane to the pool of a pool or lane ("lane.add" / "lane.added"); records nothing and
  // answers nothing when no pool is found. `position` is "above", "below" or "bottom".
  ElementRecord* addLane(std::string_view targetId, std::string_view name = {},
                         std::string_view position = {});
  // Appends a pool below a pool ("pool.append" / "pool.appended"); records nothing and answers
  // nothing for anything but a pool.
  ElementRecord* appendPool(std::string_view poolId, std::string_view name = {});
  // Splits a lane into child lanes ("lane.split" / "lane.split", or "lane.split.failed" when
  // nothing was made); answers the new lane ids.
  std::vector<std::string> splitLane(std::string_view laneId, std::optional<double> count = std::nullopt);
  // Opens space beyond the element's right (or bottom) edge, or beyond the request's origin when
  // no element is named ("space.create" / "space.created"); the amount is |amount|, or 140 when
  // that is zero or not a number. Answers what moved.
  SpaceResult createSpace(std::string_view elementId, const SpaceRequest& options = {});
  // The same with the amount negated ("space.remove" / "space.removed").
  SpaceResult removeSpace(std::string_view elementId, const SpaceRequest& options = {});

  // ---- Links ----

  // Stores the link of an end event ("endEvent.link" / "endEvent.linked"); records nothing and
  // answers nothing for anything but an end event.
  ElementRecord* linkEndEvent(std::string_view elementId, const std::string& url);

 private:
  DiagramModel* model() const { return editor_.currentModel(); }
  void capture(std::string_view reason) { editor_.captureHistory(reason); }
  void rerender(std::string_view eventName, const EventPayload& payload) {
    editor_.rerender(eventName, payload);
  }
  SpaceResult space(std::string_view elementId, const SpaceRequest& options, bool open);

  EditorAccess& editor_;
};

}  // namespace varno
