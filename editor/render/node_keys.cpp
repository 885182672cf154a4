// What the drawing reads of each record, kept so that a later drawing can tell which nodes to
// build again.
#include "editor/render/node_keys.h"

#include <string_view>

#include "editor/render/diagram_renderer.h"

namespace varno {

namespace {

// Presence is compared first, so after that an absent di means that both sides lack one and the
// attributes need no comparing.
bool sameDiAttrs(const ElementKey& key, const ElementRecord& element) {
  if (key.hasDi != element.di.has_value()) return false;
  return !element.di || key.diAttrs == element.di->attrs;
}

// Only the number of definitions and the type of the first are compared; the type of a second one
// plays no part.
bool sameDefinitions(const ElementKey& key, const ElementRecord& element) {
  if (key.definitionCount != element.eventDefinitions.size()) return false;
  return element.eventDefinitions.empty() || key.firstDefinitionType == element.eventDefinitions.front().type;
}

// The attribute a pool or lane keeps its label band width in, beside labelWidth: it changes with
// the band, which moves no record in the drawing.
constexpr std::string_view kLabelWidthAttr = "varno:labelWidth";

// True when the two attribute lists hold the same entries in the same order, the label band
// width left out.
bool sameAttrsBesideBand(const AttributeMap& a, const AttributeMap& b) {
  auto i = a.begin();
  auto j = b.begin();
  // Walks both lists in step. With a, varno:labelWidth, b against a, b, the band entry is skipped,
  // a meets a, b meets b, and both lists end together, which counts as the same.
  for (;;) {
    while (i != a.end() && i->first == kLabelWidthAttr) ++i;
    while (j != b.end() && j->first == kLabelWidthAttr) ++j;
    if (i == a.end() || j == b.end()) return i == a.end() && j == b.end();
    if (*i != *j) return false;
    ++i;
    ++j;
  }
}

// Sets bandChanged only when the lists differ in nothing but the band entry, and does not clear
// it, so the caller must start it at false.
bool sameAttrs(const AttributeMap& key, const AttributeMap& live, bool& bandChanged) {
  if (key == live) return true;
  if (!sameAttrsBesideBand(key, live)) return false;
  bandChanged = true;
  return true;
}

}  // namespace

// Tests from the strongest change to the weakest and returns at the first hit, so a record both
// renamed and moved is Drawn, not Placed. SceneBuilder compares results with >=, which relies on
// the order of the enumerators.
KeyChange ElementKey::compare(const ElementRecord& e) const {
  bool bandChanged = false;
  if (id != e.id || type != e.type || category != e.category || isDeclaration != e.isDeclaration ||
      planeId != e.planeId || parentSubprocessId != e.parentSubprocessId ||
      subprocessChildren != e.subprocessChildren || !sameAttrs(attrs, e.attrs, bandChanged) ||
      !sameDiAttrs(*this, e))
    return KeyChange::Structural;
  if (name != e.name || colors != e.colors || processRef != e.processRef ||
      defaultFlowId != e.defaultFlowId || linkUrl != e.linkUrl || !sameDefinitions(*this, e) ||
      loop != loopMarkerOf(e))
    return KeyChange::Drawn;
  if (bandChanged || bounds != e.bounds || labelOffset != e.labelOffset || labelWidth != e.labelWidth)
    return KeyChange::Placed;
  return KeyChange::None;
}

// Must copy every field that compare reads; one left out could make the record look changed at
// each update.
void ElementKey::assign(const ElementRecord& e) {
  id = e.id;
  type = e.type;
  category = e.category;
  isDeclaration = e.isDeclaration;
  planeId = e.planeId;
  parentSubprocessId = e.parentSubprocessId;
  subprocessChildren = e.subprocessChildren;
  attrs = e.attrs;
  hasDi = e.di.has_value();
  diAttrs = e.di ? e.di->attrs : AttributeMap();
  name = e.name;
  bounds = e.bounds;
  colors = e.colors;
  labelOffset = e.labelOffset;
  labelWidth = e.labelWidth;
  processRef = e.processRef;
  defaultFlowId = e.defaultFlowId;
  linkUrl = e.linkUrl;
  definitionCount = e.eventDefinitions.size();
  firstDefinitionType = e.eventDefinitions.empty() ? std::string() : e.eventDefinitions.front().type;
  loop = loopMarkerOf(e);
}

KeyChange FlowKey::compare(const FlowRecord& f) const {
  if (id != f.id || sourceRef != f.sourceRef || targetRef != f.targetRef || planeId != f.planeId)
    return KeyChange::Structural;
  // Unlike an element's, a flow's type and attributes count as Drawn, so changing them does not
  // make the builder work out visibility and order again.
  if (name != f.name || type != f.type || attrs != f.attrs ||
      conditional != (!f.extraContent.empty() && hasConditionExpression(f)))
    return KeyChange::Drawn;
  if (waypoints != f.waypoints || labelBounds != f.labelBounds) return KeyChange::Placed;
  return KeyChange::None;
}

void FlowKey::assign(const FlowRecord& f) {
  id = f.id;
  sourceRef = f.sourceRef;
  targetRef = f.targetRef;
  planeId = f.planeId;
  type = f.type;
  name = f.name;
  attrs = f.attrs;
  waypoints = f.waypoints;
  labelBounds = f.labelBounds;
  // compare asks this only when extraContent is not empty, so both agree as long as the answer is
  // false for a flow without any.
  conditional = hasConditionExpression(f);
}

}  // namespace varno
