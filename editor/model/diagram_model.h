#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "editor/model/attribute_map.h"
#include "editor/model/categories.h"
#include "base/geometry_types.h"
#include "editor/model/source_text.h"
#include "editor/model/used_ids.h"
#include "editor/model/xml_fragment.h"

namespace varno {

// The program version recorded in every model's provenance.
inline constexpr std::string_view kProgramVersion = "0.1.0-beta.1";
// Target namespace of documents the editor creates.
inline constexpr std::string_view kDefaultTargetNamespace = "https://varno.dev/bpmn";

using IdIndex = std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>>;

// One event definition of an event (timerEventDefinition, messageEventDefinition, ...).
struct EventDefinitionRecord {
  std::string type;
  AttributeMap attrs;
  XmlFragments content;  // its child elements as read (time expressions, conditions, ...)
  friend bool operator==(const EventDefinitionRecord&, const EventDefinitionRecord&) = default;
};

// The label of a shape or edge as the file wrote it, beyond the box the editor moves with it:
// its attributes (a label style reference, ...) and its children other than the Bounds.
struct DiLabel {
  AttributeMap attrs;
  XmlFragments leadingContent;  // children before its Bounds
  XmlFragments content;         // children after it
  AttributeMap boundsAttrs;     // its Bounds' attributes other than x, y, width and height
  friend bool operator==(const DiLabel&, const DiLabel&) = default;
};

// The diagram-interchange shape read from a file for an element.
struct DiShape {
  std::string id;
  std::string bpmnElement;
  AttributeMap attrs;
  bool isMarkerVisible = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // Children the editor does not interpret (extensions, ...), in document order: those before
  // the Bounds, and those after it (and after the label).
  XmlFragments leadingContent;
  XmlFragments content;
  AttributeMap boundsAttrs;  // the Bounds' attributes other than x, y, width and height
  // The shape's BPMNLabel as read; nothing when it had none.
  std::optional<DiLabel> label;
  friend bool operator==(const DiShape&, const DiShape&) = default;
};

// The diagram-interchange edge read from a file for a flow, beyond its waypoints and label box.
struct DiEdge {
  std::string id;
  AttributeMap attrs;    // every attribute but id and bpmnElement, as read
  XmlFragments leadingContent;  // children before the first waypoint
  XmlFragments content;         // other children after it, but waypoints and the label
  // The waypoints' attributes other than x and y, one map per waypoint read; empty when none
  // had any.
  std::vector<AttributeMap> waypointAttrs;
  std::optional<DiLabel> label;
  friend bool operator==(const DiEdge&, const DiEdge&) = default;
};

// Colours the user chose for an element; an empty value means the theme colour.
struct ElementColors {
  std::string fill;
  std::string stroke;
  std::string text;
  friend bool operator==(const ElementColors&, const ElementColors&) = default;
};

// The mirror of an element or flow that callers of the public interface see.
struct BusinessObject {
  std::string id;
  std::string type;  // "bpmn:" followed by the BPMN type
  std::string name;
  std::optional<std::string> defaultFlow;
  friend bool operator==(const BusinessObject&, const BusinessObject&) = default;
};

// One element: flow node, data, annotation, group, pool, lane, process or collaboration.
struct ElementRecord {
  std::string id;
  std::string type = "task";
  Category category = Category::Activity;
  std::string name;
  AttributeMap attrs;
  std::vector<std::string> incoming;
  std::vector<std::string> outgoing;
  std::vector<std::string> laneRefs;
  std::vector<EventDefinitionRecord> eventDefinitions;
  std::vector<std::string> subprocessChildren;
  ElementColors colors;
  Bounds bounds;
  std::optional<DiShape> di;

  std::optional<double> labelWidth;
  std::optional<std::string> processRef;
  std::optional<std::string> defaultFlowId;
  std::optional<std::string> linkUrl;
  std::optional<std::string> parentLaneId;
  std::vector<std::string> childLaneRefs;
  std::optional<std::string> parentPoolId;
  std::optional<std::string> laneId;
  std::optional<std::string> parentSubprocessId;
  bool isDeclaration = false;

  // What the file holds of the element beyond what the editor interprets. Its attributes stay
  // in `attrs`; these are its other child elements, in document order.
  XmlFragments extraContent;
  // The label box of the shape as the file placed it: x and y from the element's top-left
  // corner, so that the label follows every move of the shape.
  std::optional<Bounds> labelOffset;
  // The process or collaboration the element stands in: the nearest one around it when read;
  // for elements made or moved in the editor, the process of the pool or diagram they were
  // placed in, else empty.
  std::string containerId;
  // Processes: the id of their lane set as read; lanes: that of their child lane set.
  std::string laneSetId;
  // An element of a kind the editor keeps where the file defined it (a data input inside an
  // input/output specification, a message among the definitions): its XML stays in the kept
  // content, and the record carries its shape and its name.
  bool definedInContent = false;
  // The id of the diagram plane that draws the element when the file drew it on a plane other
  // than the main one (or where its place would not follow from its parent); empty otherwise.
  // An empty value means the plane of the parent subprocess's inside, else the main plane
  // (planeOf in diagram_planes.h).
  std::string planeId;
  // A process's or subprocess's lane sets, and a lane's child lane sets, stand in its
  // `extraContent` as "bpmn:laneSet" and "bpmn:childLaneSet" fragments in the order read, each
  // with its attributes (its id among them when it had one) and its children other than lanes.
  // Lanes: the id of the lane set that holds the lane among those of its holder (its parent
  // lane, else `laneSubprocessId`, else its process); empty for the holder's first lane set,
  // where lanes made in the editor go too.
  std::string laneSetRef;
  // Lanes standing in a lane set of a subprocess: that subprocess; empty otherwise.
  std::string laneSubprocessId;
  // Lanes: those of `laneRefs` the file listed only in lanes nested in this one; saving leaves
  // them to the nested lanes as long as one of those lists them.
  std::vector<std::string> nestedLaneRefs;
  // A process the editor made for a pool when a lane or flow node was first placed in it; it goes
  // again when the pool is left empty or removed.
  bool madeForPool = false;

  // Sets type and category together.
  void setType(std::string newType);
  // Derived mirror: id, "bpmn:" + type, name and the default flow.
  BusinessObject businessObject() const;

  friend bool operator==(const ElementRecord&, const ElementRecord&) = default;
};

// One connection: sequence flow, message flow, association or data association.
struct FlowRecord {
  std::string id;
  std::string type = "sequenceFlow";
  std::string name;
  AttributeMap attrs;
  std::string sourceRef;
  std::string targetRef;
  Waypoints waypoints;
  std::optional<Bounds> labelBounds;
  std::string parentActivityRef;
  // Owned data associations: the end at the owner as the file named it (a data input or output
  // of the owner) when it names something other than the owner; written back as read.
  std::string ownerEndRef;
  // The process or collaboration the flow stood in when read; empty for flows made in the editor.
  std::string containerId;
  // Child elements the editor does not interpret (conditions, documentation, ...).
  XmlFragments extraContent;
  // The id of the diagram plane that draws the flow when that is not the plane of its source
  // (or the main plane); empty otherwise.
  std::string planeId;
  // The edge the file drew for the flow; nothing for flows made in the editor or drawn nowhere.
  std::optional<DiEdge> di;
  // Colours of the line and its label; an empty value means the theme colour.
  ElementColors colors;
  // Data associations read from a file: their sourceRef and targetRef children stay in
  // `extraContent` as the file wrote them, and saving writes no others. One made in the editor
  // is saved with the reference its owner needs (its source for an input association, its
  // target for an output association).
  bool endsAsRead = false;

  // A flow's category is its type.
  const std::string& category() const { return type; }
  BusinessObject businessObject() const;

  friend bool operator==(const FlowRecord&, const FlowRecord&) = default;
};

// One diagram of the file (a BPMNDiagram with its BPMNPlane): the main diagram, the inside of a
// collapsed subprocess, or the diagram of another process. Shapes and edges name their plane by
// `id`; saving writes every diagram back in the order read.
struct DiagramPlane {
  std::string diagramId;        // id of the BPMNDiagram
  AttributeMap diagramAttrs;    // the diagram's other attributes (name, resolution, ...) as read
  std::string id;               // id of the BPMNPlane; empty for a diagram without a plane
  std::string bpmnElement;      // the collaboration, process or subprocess the plane draws
  AttributeMap attrs;           // the plane's other attributes as read
  XmlFragments diagramContent;  // the diagram's children after its plane (label styles, ...)
  XmlFragments content;         // the plane's children that draw nothing the model holds a record of
  friend bool operator==(const DiagramPlane&, const DiagramPlane&) = default;
};

// Provenance of a model.
struct ModelMeta {
  std::string createdBy = "varno-bpmn";
  std::string version = std::string(kProgramVersion);
  std::string source;
  friend bool operator==(const ModelMeta&, const ModelMeta&) = default;
};

// The answer of the connection rule.
struct ConnectionDecision {
  bool valid = false;
  std::string type;  // the flow type, empty when refused
  std::string reason;
  friend bool operator==(const ConnectionDecision&, const ConnectionDecision&) = default;
};

// The answer of the insertion rule, completed by the insert operation.
struct InsertDecision {
  bool valid = false;
  std::optional<std::string> flow;  // the flow judged, absent when it does not exist
  std::string type;
  std::string reason;
  // Filled after a successful insertion.
  std::optional<std::string> element;
  std::optional<std::string> incoming;
  std::optional<std::string> outgoing;
  std::optional<std::string> removed;
  friend bool operator==(const InsertDecision&, const InsertDecision&) = default;
};

// One BPMN document in memory. Records refer to each other only by id.
struct DiagramModel {
  std::string id = "VarnoBpmnDiagram";
  SourceText xml;
  std::string definitionsId = "Definitions_Varno";
  std::string targetNamespace = std::string(kDefaultTargetNamespace);
  // Deques: a reference to a record stays valid while others are appended.
  std::deque<ElementRecord> elements;
  std::deque<FlowRecord> flows;
  IdIndex elementsById;  // id -> position in `elements`
  IdIndex flowsById;     // id -> position in `flows`
  UsedIds usedIds;
  std::string selectedId;
  std::vector<std::string> selectedIds;
  std::string drilldownParent;
  // The plane the top level of the view shows when the user switched to a diagram other than
  // the main one; empty for the main diagram.
  std::string viewedPlane;
  ModelMeta meta;
  // What the file's definitions element holds beyond what the writer makes: its other
  // attributes (exporter, expression language, ...), its other children (messages, item
  // definitions, data stores, ...) and the namespace declarations kept content uses.
  AttributeMap rootAttrs;
  XmlFragments rootContent;
  std::vector<NamespaceDeclaration> namespaces;
  // The file's diagrams in their order; empty for a model that was not read from a file (it is
  // written with one diagram of its own).
  std::vector<DiagramPlane> planes;
  std::optional<ConnectionDecision> lastConnectionDecision;
  std::optional<InsertDecision> lastInsertDecision;
  std::optional<std::string> lastLaneSplitError;

  // The element with this id, or nothing.
  ElementRecord* element(std::string_view elementId);
  const ElementRecord* element(std::string_view elementId) const;
  // The flow with this id, or nothing.
  FlowRecord* flow(std::string_view flowId);
  const FlowRecord* flow(std::string_view flowId) const;

  // Appends an element, indexes it and reserves its id; answers the stored record.
  // The caller makes sure no element has that id yet.
  ElementRecord& appendElement(ElementRecord record);
  // Appends a flow, indexes it and reserves its id; answers the stored record.
  FlowRecord& appendFlow(FlowRecord record);

  // Rebuilds both indexes from the lists (the first record wins for a repeated id).
  void reindex();
};

}  // namespace varno
