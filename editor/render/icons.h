#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/scene/scene.h"

namespace varno {

// The side of the icon grid.
inline constexpr double kIconGrid = 24;

// How an icon primitive is painted; the icon colour is the current colour where it sits.
enum class IconRole {
  Stroke,   // "varno-icon-stroke": no fill, outline 1.5
  Surface,  // "varno-icon-surface": white fill, outline 1.5
  Strong,   // "varno-icon-strong": no fill, outline 2.6
  Fill      // "varno-icon-fill": filled and outlined, width 1
};

enum class IconShape { Path, Rect, Circle, Ellipse, Polygon };

// One vector primitive of an icon: its kind, its geometric attributes in grid units (in SVG's
// order: d; x, y, width, height, rx; cx, cy, r; cx, cy, rx, ry; points) and its paint role.
// A heavy primitive has its outline 2.2 wide.
struct IconPrimitive {
  IconShape shape = IconShape::Path;
  IconRole role = IconRole::Stroke;
  std::vector<SceneAttribute> geometry;
  bool heavy = false;
  friend bool operator==(const IconPrimitive&, const IconPrimitive&) = default;
};

// An icon: its primitives in drawing order.
using Icon = std::vector<IconPrimitive>;

// The class of the role: "varno-icon-stroke", "varno-icon-surface", "varno-icon-strong" or
// "varno-icon-fill".
std::string_view iconRoleClass(IconRole role);

// The paint of a primitive of that role: the outline in "currentColor", rounded ends and joins,
// non-scaling; the widths 1.5, 1.5, 2.6 and 1 (2.2 when heavy); surface filled white, fill
// filled with "currentColor", the others unfilled.
Paint iconRolePaint(IconRole role, bool heavy = false);

// The icon of exactly that name in the library (aliases not applied), or null.
const Icon* findIcon(std::string_view name);

// The icon name an alias stands for ("create-task" → "task"), or the name unchanged.
std::string_view resolveIconAlias(std::string_view name);

// The icon drawn for a name: the alias's icon, else the icon of that name, else "task".
const Icon& lookupIcon(std::string_view name);

// Every icon name of the library (diagram markers first, then control and object icons), in
// table order.
const std::vector<std::string>& iconNames();

// Every alias and the name it stands for, in table order.
const std::vector<std::pair<std::string, std::string>>& iconAliases();

// "varno-icon-" followed by the name with every character outside letters, digits, "_" and "-"
// replaced by "-".
std::string iconClassName(std::string_view name);

struct IconGroupOptions {
  std::string className;  // further classes (blank-separated)
  std::string transform;  // transform attribute, when not empty
};

// A group node for the icon: classes "varno-icon", iconClassName(name) and the options'
// classes; attribute data-varno-icon = the name as given; the transform when given; one child
// per primitive of lookupIcon(name), each with its role class ("varno-icon-heavy" after it
// where marked), its geometry and its role paint. Every call builds fresh nodes.
SceneNode createVarnoIconGroup(std::string_view name, const IconGroupOptions& options = {});

// The transform that places the 24-unit grid with its top-left corner at (x, y) and `size`
// units wide: "translate(x y) scale(size / 24)".
std::string iconPlacement(double x, double y, double size);

struct IconOptions {
  double size = 24;
  std::optional<std::string> title;
  std::string className;
};

// A stand-alone picture of the icon: an "svg" node with classes "varno-icon-svg" and the
// options' classes, xmlns, viewBox "0 0 24 24", width and height = size, focusable "false",
// aria-hidden "true" unless a title is given (then a "title" node is its first child), holding
// the icon group.
SceneNode createVarnoIcon(std::string_view name, const IconOptions& options = {});

}  // namespace varno
