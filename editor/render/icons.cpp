/*
 * Turns icon names into scene nodes, using tables that are built on first use and only read
 * afterwards. A name goes through the alias list, then the icon map, and ends at "task" when
 * neither knows it. The group builder makes one child node per primitive of the icon found, with
 * role class and paint, and the stand-alone picture wraps such a group in an svg node.
 */
#include "editor/render/icons.h"

#include <map>

#include "base/number_format.h"
#include "editor/render/icon_glyphs.h"
#include "editor/scene/scene_transform.h"

namespace varno {

namespace {

// The map sorts its keys, so names keeps the table order beside it. The transparent std::less<>
// lets a string_view be looked up directly.
struct IconLibrary {
  std::vector<std::string> names;
  std::map<std::string, Icon, std::less<>> icons;
  std::vector<std::pair<std::string, std::string>> aliases;
};

// The static local is filled by the first call and shared by later ones. Nothing changes it
// afterwards, so pointers, references and views into it stay valid.
const IconLibrary& library() {
  static const IconLibrary lib = [] {
    IconLibrary out;
    const auto markers = icon_data::markerIcons();
    const auto controls = icon_data::controlIcons(markers);
    const auto activityMarkers = icon_data::activityMarkerIcons();
    for (const auto* table : {&markers, &activityMarkers, &controls}) {
      for (const auto& [name, icon] : *table) {
        out.names.push_back(name);
        // A name present in two tables keeps the icon of the earlier one, since emplace does not
        // overwrite, but is listed twice in names.
        out.icons.emplace(name, icon);
      }
    }
    out.aliases = {
        {"global-connect", "connect"},
        {"create-task", "task"},
        {"create-manual-task", "manualTask"},
        {"create-user-task", "userTask"},
        {"create-service-task", "serviceTask"},
        {"create-start-event", "startEvent"},
        {"create-intermediate-event", "intermediateThrowEvent"},
        {"create-end-event", "endEvent"},
        {"create-gateway", "exclusiveGateway"},
        {"create-subprocess", "subProcess"},
        {"create-data-object", "dataObjectReference"},
        {"create-data-store", "dataStoreReference"},
        {"create-note", "textAnnotation"},
        {"create-pool", "participant"},
        {"create-lane", "lane"},
        {"add-lane", "add-lane-below"},
        {"split-lane", "split-lane-2"},
    };
    return out;
  }();
  return lib;
}

}  // namespace

std::string_view iconRoleClass(IconRole role) {
  switch (role) {
    case IconRole::Stroke:
      return "varno-icon-stroke";
    case IconRole::Surface:
      return "varno-icon-surface";
    case IconRole::Strong:
      return "varno-icon-strong";
    case IconRole::Fill:
      return "varno-icon-fill";
  }
  return "varno-icon-stroke";
}

Paint iconRolePaint(IconRole role, bool heavy) {
  Paint paint;
  paint.stroke = "currentColor";
  paint.lineCap = LineCap::Round;
  paint.lineJoin = LineJoin::Round;
  paint.nonScalingStroke = true;
  switch (role) {
    case IconRole::Stroke:
      paint.fill = "none";
      paint.strokeWidth = 1.5;
      break;
    case IconRole::Surface:
      paint.fill = "#ffffff";
      paint.strokeWidth = 1.5;
      break;
    case IconRole::Strong:
      paint.fill = "none";
      paint.strokeWidth = 2.6;
      break;
    case IconRole::Fill:
      paint.fill = "currentColor";
      paint.strokeWidth = 1;
      break;
  }
  // Comes after the switch so that it replaces the role's width: Stroke rises from 1.5 to 2.2,
  // Strong drops from 2.6 to 2.2.
  if (heavy) paint.strokeWidth = 2.2;
  return paint;
}

const Icon* findIcon(std::string_view name) {
  const auto& icons = library().icons;
  auto it = icons.find(name);
  return it == icons.end() ? nullptr : &it->second;
}

// A name that is no alias comes back as the caller's own view, so the result must not outlive the
// text passed in.
std::string_view resolveIconAlias(std::string_view name) {
  for (const auto& [alias, target] : library().aliases)
    if (alias == name) return target;
  return name;
}

// Aliases are applied first, so one would hide an icon of the same name. The fallback is
// dereferenced unchecked: the tables must hold "task".
const Icon& lookupIcon(std::string_view name) {
  if (const Icon* icon = findIcon(resolveIconAlias(name))) return *icon;
  return *findIcon("task");
}

const std::vector<std::string>& iconNames() { return library().names; }

const std::vector<std::pair<std::string, std::string>>& iconAliases() { return library().aliases; }

std::string iconClassName(std::string_view name) { return "varno-icon-" + classToken(name, '-'); }

SceneNode createVarnoIconGroup(std::string_view name, const IconGroupOptions& options) {
  SceneNode group = makeGroup("varno-icon");
  group.addClass(iconClassName(name));
  group.addClasses(options.className);
  // The requested name is recorded even where another icon is drawn: "create-task" is marked as
  // such but shows the primitives of "task".
  group.setAttribute("data-varno-icon", name);
  if (!options.transform.empty()) group.setAttribute("transform", options.transform);
  const Icon& icon = lookupIcon(name);
  group.children.reserve(icon.size());
  for (const IconPrimitive& primitive : icon) {
    // Indexed by the value of IconShape, so the order must match its enumerators: Circle is 2 and
    // picks "circle".
    static constexpr std::string_view kTags[] = {"path", "rect", "circle", "ellipse", "polygon"};
    SceneNode node{std::string(kTags[static_cast<int>(primitive.shape)])};
    node.addClass(iconRoleClass(primitive.role));
    if (primitive.heavy) node.addClass("varno-icon-heavy");
    node.attributes = primitive.geometry;
    node.paint = iconRolePaint(primitive.role, primitive.heavy);
    group.children.push_back(std::move(node));
  }
  return group;
}

// A size of 12 gives the scale 12 / 24 = 0.5; outlines keep their width because the icon paint is
// non-scaling.
std::string iconPlacement(double x, double y, double size) {
  return translateScaleTransform(x, y, size / kIconGrid);
}

SceneNode createVarnoIcon(std::string_view name, const IconOptions& options) {
  SceneNode svg("svg");
  svg.addClass("varno-icon-svg");
  svg.addClasses(options.className);
  svg.setAttribute("xmlns", kSvgNamespace);
  svg.setAttribute("viewBox", "0 0 24 24");
  svg.setNumber("width", options.size);
  svg.setNumber("height", options.size);
  svg.setAttribute("focusable", "false");
  if (options.title) {
    SceneNode title("title");
    title.text = *options.title;
    svg.append(std::move(title));
  } else {
    svg.setAttribute("aria-hidden", "true");
  }
  svg.append(createVarnoIconGroup(name));
  return svg;
}

}  // namespace varno
