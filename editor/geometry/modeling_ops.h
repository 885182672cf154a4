#pragma once

// The model-level changes behind the editor's modeling operations: creating, appending,
// connecting, inserting into a flow, retyping, property and colour changes, end-event links,
// default flows and removal. Each changes the model in place and answers the changed record,
// or nothing when its target does not exist; none of them records history or redraws.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/geometry/lanes.h"
#include "editor/model/construction.h"
#include "editor/model/diagram_model.h"
#include "editor/model/event_definitions.h"
#include "editor/model/rules.h"

namespace varno {

// Gap between a shape and the shape appended to its right.
inline constexpr double kAppendGap = 90;
// Top-left corner of a created shape when neither the caller nor the descriptor places it.
inline constexpr double kCreateDefaultX = 160;
inline constexpr double kCreateDefaultY = 160;

// The size a new shape of `type` gets (an empty type counts as "task").
ShapeSize defaultShapeSize(std::string_view type);

// Options of a new connection.
struct ConnectOptions {
  std::string type;                   // requested flow type; empty lets the rules decide
  std::optional<std::string> id;      // id of the new flow (a taken id gets a fresh one)
  std::optional<std::string> name;    // empty when absent
  std::optional<Bounds> labelBounds;  // a stored label box, none to follow the path
  std::string flowId;                 // an existing flow judged again; empty for none
  friend bool operator==(const ConnectOptions&, const ConnectOptions&) = default;
};

// The connection-rule options of a connect request: the requested type and the flow under
// review (`flowId`, else `id`).
ConnectionOptions connectionRuleOptions(const ConnectOptions& options);

// A new shape: the element descriptor, a top-left corner (`x`, `y`) used by createShape, and
// the options of the connection appendShape makes.
struct ShapeDescriptor : ElementDescriptor {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<ConnectOptions> connection;
};

// Creates a shape. Corner: `position`, else the descriptor's x / y (or its bounds' corner),
// else (160, 160); size: the descriptor's width / height (or its bounds' size), else the default
// size. Parent subprocess: the descriptor's, else the drilled-into subprocess. A flow node joins
// the lane it lies in, a lane takes the nodes under it, and a pool that now holds a lane or flow
// node gets a process of its own (settlePlacement, lanes.h). Answers the record.
ElementRecord& createShape(DiagramModel& model, const ShapeDescriptor& descriptor,
                           std::optional<Point> position = std::nullopt);

// What appendShape made: the element, the connection (nothing when refused) and the
// connection decision.
struct AppendResult {
  ElementRecord* element = nullptr;
  FlowRecord* flow = nullptr;
  ConnectionDecision decision;
};

// Creates a shape 90 right of the source (centred on the source's height when smaller, top-aligned
// when taller), or centred on the descriptor's `position`, and connects the source to it. The
// shape stays when the connection is refused; it joins its lane and pool as a created one does.
// Answers nothing when the source does not exist.
std::optional<AppendResult> appendShape(DiagramModel& model, std::string_view sourceId,
                                        const ShapeDescriptor& descriptor);

// Connects two elements with the type the connection rule decides, routed automatically with the
// type's stand-off; the decision is kept in lastConnectionDecision. Answers the new flow, or
// nothing when an end is missing (decision left alone) or the rule refuses.
FlowRecord* connect(DiagramModel& model, std::string_view sourceId, std::string_view targetId,
                    const ConnectOptions& options = {});

// What a successful insertion made.
struct InsertResult {
  ElementRecord* element = nullptr;
  FlowRecord* incoming = nullptr;  // source -> new node
  FlowRecord* outgoing = nullptr;  // new node -> target
  std::string removed;             // id of the replaced flow
  InsertDecision decision;
};

// Drops a new node onto a sequence flow: the flow is replaced by source -> node (unnamed, and
// the source's default when the old flow was) and node -> target (the old name). The decision is
// kept in lastInsertDecision. When the rules refuse, nothing changes; when a connection is refused
// afterwards, everything is rolled back (the old flow then sits last in the flow list and in its
// ends' lists). The new node joins its lane and pool as a created one does. Answers the result,
// or nothing when refused.
std::optional<InsertResult> insertShapeOnConnection(DiagramModel& model, std::string_view flowId,
                                                    const ShapeDescriptor& descriptor);

// Colour values to merge; absent ones are left alone, an empty one means the theme colour.
struct ColorPatch {
  std::optional<std::string> fill;
  std::optional<std::string> stroke;
  std::optional<std::string> text;
  friend bool operator==(const ColorPatch&, const ColorPatch&) = default;
};

// Bounds fields to merge; absent ones are left alone.
struct BoundsPatch {
  std::optional<double> x;
  std::optional<double> y;
  std::optional<double> width;
  std::optional<double> height;
  BoundsPatch() = default;
  BoundsPatch(const Bounds& b) : x(b.x), y(b.y), width(b.width), height(b.height) {}
  friend bool operator==(const BoundsPatch&, const BoundsPatch&) = default;
};

// Properties to apply to an element, each only when present.
struct ElementProperties {
  std::optional<std::string> name;  // empty for none
  std::optional<AttributeMap> attrs;
  std::optional<BoundsPatch> bounds;
  std::optional<ColorPatch> colors;
  std::optional<double> labelWidth;  // pools and lanes only
  std::optional<std::vector<EventDefinitionInput>> eventDefinitions;
  std::optional<std::string> linkUrl;
};

// Applies the present properties in order: name, attrs (merged), bounds (merged, then the
// element's flows re-routed from the old bounds and its lane and pool settled as after a move),
// colours (merged), label band width, event
// definitions (normalised), link. Answers the element, or nothing when it does not exist.
ElementRecord* updateProperties(DiagramModel& model, std::string_view elementId,
                                const ElementProperties& properties);

// A change of an element: a new type and/or properties to apply after it.
struct ObjectChange {
  std::optional<std::string> type;
  ElementProperties properties;
  ObjectChange() = default;
  ObjectChange(std::string newType) : type(std::move(newType)) {}
  ObjectChange(const char* newType) : type(newType) {}
};

// The change rule's view of a change: its type (empty for none) and the event definitions it brings.
ChangeRequest changeRequestOf(const ObjectChange& change);

// Changes the element's type (dropping event definitions off non-events and links off non-end
// events) and applies the change's properties, when the change rule allows it. Answers the
// element, or nothing when it does not exist or the change is refused.
ElementRecord* changeObject(DiagramModel& model, std::string_view elementId, const ObjectChange& change);

// The bounds the replace menu gives an element becoming `newType`: the new type's default size
// centred on the old centre when the category changes or the new type is an event or gateway;
// nothing when the bounds stay.
std::optional<Bounds> replacementBounds(const ElementRecord& element, std::string_view newType);

// Merges the colours into each named element, skipping names that do not exist; answers the
// elements changed, in the order named.
std::vector<ElementRecord*> setColor(DiagramModel& model, const std::vector<std::string>& elementIds,
                                     const ColorPatch& colors);

// Stores the link of an end event (an empty text clears it). Answers the event, or nothing when
// the element is missing or not an end event.
ElementRecord* linkEndEvent(DiagramModel& model, std::string_view elementId, const std::string& url);

// What toggleDefaultFlow did.
struct DefaultFlowToggle {
  FlowRecord* flow = nullptr;
  ElementRecord* source = nullptr;
  bool active = false;  // the flow is now the default
};

// Makes a sequence flow leaving an activity, gateway or subprocess its source's default flow, or
// clears it when it already is. Answers nothing for any other flow or a missing one.
std::optional<DefaultFlowToggle> toggleDefaultFlow(DiagramModel& model, std::string_view flowId);

// Removes an element with its flows. The children of a removed subprocess and the child lanes of
// a removed lane move up to the removed element's own parent; a drill-down into a removed
// subprocess goes up to its parent. The nodes a removed lane listed join the lane around them,
// and a pool left without lanes and flow nodes gives back the process the editor made for it.
// Answers false when no element has that id.
bool removeShape(DiagramModel& model, std::string_view elementId);

// Removes a flow and every reference to it; answers false when no flow has that id.
bool removeConnection(DiagramModel& model, std::string_view flowId);

}  // namespace varno
