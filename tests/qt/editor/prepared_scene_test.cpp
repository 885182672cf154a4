// Keeping a prepared drawing up to date chunk by chunk: the picture is the one a whole prepare
// gives, the damage covers what changed, and painting leaves out what lies outside the exposed
// area.

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "editor/geometry/routing.h"
#include "editor/model/construction.h"
#include "editor/qt/scene_painter.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/scene_builder.h"

namespace varno {
namespace {

constexpr QSize kPicture(900, 300);

// A row of shapes joined by flows; `variant` moves, renames, leaves out or adds one.
enum class Variant { Base, Moved, Renamed, Removed, Added };

DiagramModel diagram(Variant variant) {
  DiagramModel model;
  struct Shape {
    const char* id;
    const char* type;
    double x;
    double y;
    const char* name;
  };
  std::vector<Shape> shapes = {{"S", "startEvent", 20, 120, "Start"},
                               {"A", "userTask", 120, 100, "Check the order"},
                               {"G", "exclusiveGateway", 300, 110, ""},
                               {"B", "task", 420, 100, "Ship"},
                               {"E", "endEvent", 600, 120, "Done"}};
  if (variant == Variant::Moved) shapes[1].y = 20;
  if (variant == Variant::Renamed) shapes[3].name = "Ship the parcel today";
  if (variant == Variant::Removed) shapes.pop_back();
  if (variant == Variant::Added) shapes.push_back({"X", "subProcess", 700, 180, "Later"});
  for (const Shape& shape : shapes) {
    ElementDescriptor d;
    d.type = shape.type;
    d.id = shape.id;
    const bool small =
        std::string(shape.type).ends_with("Event") || std::string(shape.type).ends_with("Gateway");
    d.bounds = Bounds{shape.x, shape.y, small ? 50.0 : 100.0, small ? 50.0 : 80.0};
    ElementRecord& element = createElementRecord(model, d);
    if (*shape.name) element.name = shape.name;
  }
  for (std::size_t i = 0; i + 1 < shapes.size(); ++i) {
    FlowDescriptor d;
    d.id = std::string("F") + shapes[i].id;
    if (i == 1) d.name = "yes";
    createFlowRecord(model, shapes[i].id, shapes[i + 1].id, "sequenceFlow", d, {});
  }
  routeFlows(model);
  model.selectedId = "B";
  return model;
}

SceneNode drawing(const DiagramModel& model) {
  RenderContext context = withViewOf(model);
  context.editMode = true;
  return renderDiagram(model, context);
}

// The revisions an incremental builder gives: a layer child equal to one of the last drawing's
// keeps its revision, any other gets a new one; the tools layer is one node.
class Revisions {
 public:
  void follow(const SceneNode* before, const SceneNode& after) {
    for (std::size_t layer = 0; layer < SceneBuilder::kLayerCount; ++layer) {
      const std::size_t index = SceneBuilder::kPoolsLayer + layer;
      std::vector<std::uint64_t> next;
      const std::vector<SceneNode>& children = after.children[index].children;
      if (index == SceneBuilder::kToolsLayer) {
        const bool same = before && before->children[index] == after.children[index];
        next.push_back(same ? lists_[layer][0] : next_++);
      } else {
        for (const SceneNode& child : children) {
          std::optional<std::uint64_t> kept;
          if (before) {
            const std::vector<SceneNode>& old = before->children[index].children;
            for (std::size_t j = 0; j < old.size() && !kept; ++j)
              if (old[j] == child) kept = lists_[layer][j];
          }
          next.push_back(kept ? *kept : next_++);
        }
      }
      lists_[layer] = std::move(next);
    }
  }

  LayerRevisions view() const {
    LayerRevisions out{};
    for (std::size_t layer = 0; layer < SceneBuilder::kLayerCount; ++layer) out[layer] = &lists_[layer];
    return out;
  }

 private:
  std::array<std::vector<std::uint64_t>, SceneBuilder::kLayerCount> lists_;
  std::uint64_t next_ = 1;
};

QImage picture(const PreparedScene& prepared, const QRectF& exposed = {}, std::size_t* painted = nullptr) {
  QImage image(kPicture, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  if (!exposed.isNull()) painter.setClipRect(exposed);
  const std::size_t count = prepared.paint(painter, QTransform(), exposed);
  if (painted) *painted = count;
  return image;
}

// The box of a shape in the model.
QRectF boxOf(const DiagramModel& model, const std::string& id) {
  const Bounds b = model.element(id)->bounds;
  return QRectF(b.x, b.y, b.width, b.height);
}

TEST(PreparedScene, AnUpdatedDrawingPaintsAsAWholePrepareOfIt) {
  for (const Variant variant : {Variant::Moved, Variant::Renamed, Variant::Removed, Variant::Added}) {
    SCOPED_TRACE(static_cast<int>(variant));
    const SceneNode before = drawing(diagram(Variant::Base));
    Revisions revisions;
    revisions.follow(nullptr, before);
    PreparedScene prepared;
    prepared.update(before, revisions.view(), true);
    EXPECT_TRUE(prepared.damagedAll());
    ASSERT_EQ(picture(prepared), picture(PreparedScene(before)));

    const SceneNode after = drawing(diagram(variant));
    revisions.follow(&before, after);
    prepared.update(after, revisions.view(), false);
    EXPECT_FALSE(prepared.damagedAll());
    EXPECT_FALSE(prepared.damage().isNull());
    const PreparedScene whole(after);
    EXPECT_EQ(prepared.size(), whole.size());
    EXPECT_EQ(picture(prepared), picture(whole));
  }
}

// Updates one after another, shapes rebuilt in place between ones that add and remove chunks,
// keep the picture and the item count of a whole prepare.
TEST(PreparedScene, ChainedUpdatesPaintAsAWholePrepare) {
  Revisions revisions;
  PreparedScene prepared;
  std::optional<SceneNode> last;
  for (const Variant variant : {Variant::Base, Variant::Moved, Variant::Renamed, Variant::Removed, Variant::Moved,
                                Variant::Added, Variant::Renamed, Variant::Base}) {
    SCOPED_TRACE(static_cast<int>(variant));
    SceneNode next = drawing(diagram(variant));
    revisions.follow(last ? &*last : nullptr, next);
    prepared.update(next, revisions.view(), !last);
    const PreparedScene whole(next);
    EXPECT_EQ(prepared.size(), whole.size());
    EXPECT_EQ(picture(prepared), picture(whole));
    last = std::move(next);
  }
}

TEST(PreparedScene, DamageCoversTheOldAndTheNewPlaceOfAMovedShapeOnly) {
  const DiagramModel base = diagram(Variant::Base);
  const DiagramModel moved = diagram(Variant::Moved);
  const SceneNode before = drawing(base);
  const SceneNode after = drawing(moved);
  Revisions revisions;
  revisions.follow(nullptr, before);
  PreparedScene prepared;
  prepared.update(before, revisions.view(), false);

  // The same drawing again: nothing to repaint.
  prepared.update(before, revisions.view(), false);
  EXPECT_FALSE(prepared.damagedAll());
  EXPECT_TRUE(prepared.damage().isNull());
  EXPECT_TRUE(prepared.damageOnScreen(QTransform()).isNull());

  revisions.follow(&before, after);
  prepared.update(after, revisions.view(), false);
  const QRectF damage = prepared.damage();
  EXPECT_TRUE(damage.contains(boxOf(base, "A")));
  EXPECT_TRUE(damage.contains(boxOf(moved, "A")));
  // The shapes not joined to the moved one keep their picture.
  EXPECT_FALSE(damage.intersects(boxOf(base, "B")));
  EXPECT_FALSE(damage.intersects(boxOf(base, "E")));
  // On screen: mapped by the view and grown by the outlines' reach.
  const QTransform view = QTransform::fromScale(2, 2);
  const QRect screen = prepared.damageOnScreen(view);
  EXPECT_TRUE(screen.contains(view.mapRect(boxOf(moved, "A")).toAlignedRect()));
  EXPECT_GE(prepared.damageReachPixels(), 1);

  // Pixels outside the damage are those of the old picture.
  const QImage oldPicture = picture(PreparedScene(before));
  const QImage newPicture = picture(prepared);
  const QRect outside = damage.toAlignedRect().adjusted(-3, -3, 3, 3);
  for (int y = 0; y < kPicture.height(); y += 2)
    for (int x = 0; x < kPicture.width(); x += 2) {
      if (outside.contains(x, y)) continue;
      ASSERT_EQ(oldPicture.pixel(x, y), newPicture.pixel(x, y)) << x << "," << y;
    }

  // A builder that rebuilt everything damages the whole picture.
  prepared.update(after, revisions.view(), true);
  EXPECT_TRUE(prepared.damagedAll());
}

TEST(PreparedScene, OnlyWhatTouchesTheExposedAreaIsPainted) {
  const DiagramModel model = diagram(Variant::Base);
  const SceneNode scene = drawing(model);
  Revisions revisions;
  revisions.follow(nullptr, scene);
  PreparedScene prepared;
  prepared.update(scene, revisions.view(), true);
  EXPECT_EQ(prepared.chunkCount(), scene.children[SceneBuilder::kEdgesLayer].children.size() +
                                       scene.children[SceneBuilder::kShapesLayer].children.size() + 1);

  std::size_t all = 0;
  const QImage whole = picture(prepared, {}, &all);
  EXPECT_EQ(all, prepared.size());
  // Around the end event only: its own items and little else.
  const QRectF exposed = boxOf(model, "E").adjusted(-4, -4, 4, 4);
  std::size_t some = 0;
  const QImage part = picture(prepared, exposed, &some);
  EXPECT_GT(some, 0u);
  EXPECT_LT(some, all / 3);
  EXPECT_EQ(part.copy(exposed.toRect()), whole.copy(exposed.toRect()));
  // Nothing at all where the drawing is empty.
  std::size_t none = 1;
  picture(prepared, QRectF(850, 280, 20, 10), &none);
  EXPECT_EQ(none, 0u);
}

// Rows of chains of every kind of shape, joined by flows that bend, `rows` by `chains` of them.
DiagramModel grid(int rows, int chains) {
  DiagramModel model;
  static constexpr const char* kTypes[] = {"startEvent", "userTask", "exclusiveGateway", "task", "endEvent"};
  for (int row = 0; row < rows; ++row) {
    for (int chain = 0; chain < chains; ++chain) {
      std::string last;
      for (int i = 0; i < 5; ++i) {
        const std::string type = kTypes[i];
        const bool small = type.ends_with("Event") || type.ends_with("Gateway");
        const std::string id =
            "E" + std::to_string(row) + "_" + std::to_string(chain) + "_" + std::to_string(i);
        ElementDescriptor d;
        d.type = type;
        d.id = id;
        d.bounds = Bounds{chain * 900.0 + i * 170, row * 220.0 + (i % 2) * 60, small ? 50.0 : 100.0,
                          small ? 50.0 : 80.0};
        ElementRecord& element = createElementRecord(model, d);
        if (!small) element.name = "Check order " + std::to_string(row * chains + chain);
        if (!last.empty()) {
          FlowDescriptor flow;
          flow.id = "F" + id;
          createFlowRecord(model, last, id, "sequenceFlow", flow, {});
        }
        last = id;
      }
    }
  }
  routeFlows(model);
  return model;
}

// How far two pictures of the same size are apart: the mean difference of a channel over the
// pixels either one inks, the share of those pixels that differ by more than a fifth of the
// channel's range, and the largest patch of touching pixels that do.
struct PictureDistance {
  double meanOverInk = 0;
  double farShare = 0;
  int largestFarPatch = 0;
};

PictureDistance distance(const QImage& a, const QImage& b) {
  constexpr int kFar = 51;
  const int w = a.width(), h = a.height();
  std::vector<char> far(static_cast<std::size_t>(w * h), 0);
  double sum = 0;
  int inked = 0, farCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if ((p & 0xffffff) == 0xffffff && (q & 0xffffff) == 0xffffff) continue;
      ++inked;
      const int d[3] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                        std::abs(qBlue(p) - qBlue(q))};
      sum += (d[0] + d[1] + d[2]) / 3.0;
      if (std::max({d[0], d[1], d[2]}) > kFar) {
        ++farCount;
        far[static_cast<std::size_t>(y * w + x)] = 1;
      }
    }
  PictureDistance out;
  if (inked == 0) return out;
  out.meanOverInk = sum / inked;
  out.farShare = static_cast<double>(farCount) / inked;
  std::vector<int> stack;
  for (int start = 0; start < w * h; ++start) {
    if (far[static_cast<std::size_t>(start)] != 1) continue;
    int patch = 0;
    far[static_cast<std::size_t>(start)] = 2;
    stack.push_back(start);
    while (!stack.empty()) {
      const int at = stack.back();
      stack.pop_back();
      ++patch;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = at % w + dx, y = at / w + dy;
          if (x < 0 || y < 0 || x >= w || y >= h || far[static_cast<std::size_t>(y * w + x)] != 1) continue;
          far[static_cast<std::size_t>(y * w + x)] = 2;
          stack.push_back(y * w + x);
        }
    }
    out.largestFarPatch = std::max(out.largestFarPatch, patch);
  }
  return out;
}

QImage pictureAt(const PreparedScene& prepared, QSize size, double scale, PaintDetail detail) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  prepared.paint(painter, QTransform(scale, 0, 0, scale, 3, 3), {}, detail);
  return image;
}

TEST(PreparedScene, TinyShapesDrawnSimplyLookAsWhenDrawnInFull) {
  const SceneNode scene = drawing(grid(24, 6));
  const PreparedScene prepared(scene);
  // Tasks 1, 2 and 3 px wide, events and gateways smaller: every shape drawn as boxes of its
  // colours at the first two zooms, the tasks in full at the last.
  for (const double scale : {0.01, 0.02, 0.035}) {
    SCOPED_TRACE(scale);
    const QSize size(static_cast<int>(5400 * scale) + 8, static_cast<int>(5300 * scale) + 8);
    const QImage simple = pictureAt(prepared, size, scale, PaintDetail::Screen);
    const QImage full = pictureAt(prepared, size, scale, PaintDetail::Full);
    ASSERT_NE(simple, full);  // the simpler drawing is in use
    // A few units of difference on average where there is ink, a few scattered pixels further
    // apart (edges of boxes standing for round shapes), no patch of them.
    const PictureDistance apart = distance(simple, full);
    EXPECT_LT(apart.meanOverInk, 8);
    EXPECT_LT(apart.farShare, 0.03);
    EXPECT_LE(apart.largestFarPatch, 4);
  }
}

TEST(PreparedScene, ATreeThatIsNotALayeredDrawingIsPreparedWhole) {
  SceneNode root("svg");
  SceneNode box = makeRect({10, 10, 40, 40});
  box.paint.fill = "#ff0000";
  root.append(box);
  PreparedScene prepared;
  prepared.update(root, LayerRevisions{}, false);
  EXPECT_TRUE(prepared.damagedAll());
  EXPECT_EQ(prepared.size(), 1u);
  EXPECT_EQ(QColor(picture(prepared).pixel(30, 30)), QColor(255, 0, 0));
}

}  // namespace
}  // namespace varno
