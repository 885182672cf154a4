#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "editor/model/diagram_model.h"
#include "editor/scene/scene.h"
#include "editor/render/theme.h"

namespace varno {

// The maker's web site the brand link points at, and its domain name.
inline constexpr std::string_view kBrandSiteUrl = "https://varno.dev";
inline constexpr std::string_view kBrandSiteLabel = "varno.dev";
// Accessible name of the drawing surface.
inline constexpr std::string_view kDiagramAccessibleName = "Varno BPMN diagram";

// The create tool's judgement of the flow under the pointer.
enum class CreateTargetState { None, Valid, Invalid };

// Everything a drawing depends on besides the model. Drawn nodes hold no state of their own:
// the same input always gives the same scene.
struct RenderContext {
  bool editMode = false;        // "edit" mode rather than "view"
  // The view being drawn: the subprocess drilled into (the top level when empty), the primary
  // selection (elements and flows) and every selected element. The renderer reads these here,
  // never from the model.
  std::string_view drilldownParent;
  std::string_view selectedId;
  std::span<const std::string> selectedIds;
  const Theme* theme = nullptr;  // screenTheme() when null
  std::string connectSourceId;      // chosen source of the global connect tool
  std::string createTargetFlowId;   // flow under the create tool
  CreateTargetState createTargetState = CreateTargetState::None;
};

// The drawing surface's scene: an "svg" node with class "varno-bpmn-svg", role "img" and the
// accessible name, holding the marker definitions and the five layers (pools, lanes, edges,
// shapes, tools) filled with the visible elements and flows of the model. The tools layer is
// left empty.
SceneNode renderDiagram(const DiagramModel& model, const RenderContext& context = {});

// `context` with the drill-down and selection the model holds: what the editor shows.
RenderContext withViewOf(const DiagramModel& model, RenderContext context = {});

// The five layer groups in drawing order, without the surface around them.
std::vector<SceneNode> renderLayers(const DiagramModel& model, const RenderContext& context = {});

// The "defs" node with the four shared line-end markers.
SceneNode lineEndMarkers(const Theme& theme);

// The node of one element (a pool, lane, event, gateway, activity, data object, data store,
// annotation or group), with its classes, data-element-id, role, accessible name, colour
// properties and selection paint.
SceneNode renderElement(const DiagramModel& model, const ElementRecord& element, const RenderContext& context = {});

// The node of one flow: hit path, visible path, optional default-flow marker and label.
SceneNode renderFlow(const DiagramModel& model, const FlowRecord& flow, const RenderContext& context = {});

// True when the flow is a sequence flow named as its source's default flow.
bool isDefaultFlow(const DiagramModel& model, const FlowRecord& flow);

// The default flows of a model, gathered once for a whole drawing: isDefault(flow) answers
// what isDefaultFlow answers, without looking the flow's source up.
class DefaultFlowIndex {
 public:
  explicit DefaultFlowIndex(const DiagramModel& model);
  // True when the flow is a sequence flow named as its source's default flow.
  bool isDefault(const FlowRecord& flow) const;

 private:
  struct Entry {
    std::string_view sourceId;
    std::string_view flowId;
  };
  std::vector<Entry> entries_;
};

// Fills the empty group node `node` with what renderElement and renderFlow answer (the flow's
// default-flow question already answered), so that a drawing builds its nodes in place.
void fillElementNode(SceneNode& node, const DiagramModel& model, const ElementRecord& element,
                     const RenderContext& context);
void fillFlowNode(SceneNode& node, const DiagramModel& model, const FlowRecord& flow,
                  const RenderContext& context, bool isDefault);

// Path data of the default-flow stroke: 11 long, across the first segment, at
// min(20, max(10, 0.35 × length)) from its start; none when the first two points are less
// than 1 apart or missing.
std::optional<std::string> defaultFlowMarkerPath(const FlowRecord& flow);

// The accessible name of a drawn node: the type, a blank and the name (the id when unnamed).
std::string accessibleName(std::string_view type, std::string_view name, std::string_view id);

// The on-screen brand link (class "varno-bpmn-brand"): the logo image scaled into 132 × 30 with
// the alternative text "Varno", or the maker's web address as text when there is no logo.
SceneNode brandOverlay(std::string_view logoSrc);

// ---- shared by the renderer's files

// The theme the context names.
const Theme& contextTheme(const RenderContext& context);
// Whether the element id is the primary selection or one of the selected elements.
bool isSelectedIn(const RenderContext& context, std::string_view id);
// Appends `text` as a class name token: every character outside ASCII letters, digits, "_" and
// "-" replaced by `replacement` (the text classToken answers, without a string of its own).
void appendClassToken(std::string& out, std::string_view text, char replacement);
// The visible elements of the view drilled into `drilldownParent`, in the order they are
// painted: model order, except that a shape never lies under the subprocess holding it or the
// activity it is attached to.
std::vector<const ElementRecord*> elementsInPaintOrder(const DiagramModel& model, std::string_view drilldownParent);
// The layer an element's node goes into; `expanded` is what isExpandedActivity answers for it.
enum class ElementLayer { None, Pools, Lanes, Shapes };
ElementLayer elementLayerOf(const ElementRecord& element, bool expanded);
// The "svg" surface with its line-end markers and no layers yet.
SceneNode diagramSurface(const Theme& theme);
// The five layer groups, empty, in drawing order.
std::vector<SceneNode> emptyLayers();
// True when the flow keeps a condition expression among its child elements.
bool hasConditionExpression(const FlowRecord& flow);
// True for a sequence flow with a condition that leaves an activity or subprocess: it starts
// with a small hollow diamond.
bool startsWithConditionDiamond(const DiagramModel& model, const FlowRecord& flow);
// True for a data object, input or output holding a collection, and for a reference to such a
// data object: it shows three bars at its bottom.
bool showsCollectionMarker(const DiagramModel& model, const ElementRecord& element);
// Builds the child primitives of an element node (in diagram_renderer_shapes.cpp).
void appendElementPrimitives(SceneNode& node, const DiagramModel& model, const ElementRecord& element,
                             const RenderContext& context);

}  // namespace varno
