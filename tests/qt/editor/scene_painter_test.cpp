#include "editor/qt/scene_painter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "canvas_test_support.h"
#include "editor/render/icons.h"

namespace varno {
namespace {

using testing::inkIn;
using testing::pixelsNear;

QImage paint(const SceneNode& root, double scale, QSize size = {200, 200}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintScene(painter, root, QTransform::fromScale(scale, scale));
  painter.end();
  return image;
}

SceneNode stroked(SceneNode node, const std::string& colour, double width, bool nonScaling) {
  node.paint.fill = "none";
  node.paint.stroke = colour;
  node.paint.strokeWidth = width;
  node.paint.nonScalingStroke = nonScaling;
  return node;
}

TEST(ScenePainter, NonScalingOutlinesKeepTheirScreenWidth) {
  SceneNode root("svg");
  root.append(stroked(makeLine({10, 0}, {10, 50}), "#000000", 2, true));
  root.append(stroked(makeLine({30, 0}, {30, 50}), "#000000", 2, false));
  const QImage image = paint(root, 4);
  // At zoom 4 the non-scaling line stays about 2 px wide; the other grows to about 8 px.
  EXPECT_LE(inkIn(image, QRect(20, 100, 60, 1)), 4);
  EXPECT_GE(inkIn(image, QRect(100, 100, 60, 1)), 8);
  EXPECT_LE(inkIn(image, QRect(100, 100, 60, 1)), 10);
}

TEST(ScenePainter, FillsTransformsOpacityAndDisplayNone) {
  SceneNode root("svg");
  SceneNode group = makeGroup();
  group.setAttribute("transform", "translate(100 0)");
  SceneNode red = makeRect({0, 0, 40, 40}, 4);
  red.paint.fill = "#ff0000";
  group.append(red);
  root.append(group);
  SceneNode faint = makeRect({0, 100, 40, 40});
  faint.paint.fill = "#0000ff";
  faint.paint.opacity = 0.5;
  root.append(faint);
  SceneNode hidden = makeRect({100, 100, 40, 40});
  hidden.paint.fill = "#000000";
  hidden.setAttribute("display", "none");
  root.append(hidden);
  const QImage image = paint(root, 1);
  EXPECT_EQ(QColor(image.pixel(120, 20)), QColor(255, 0, 0));
  EXPECT_EQ(QColor(image.pixel(20, 20)), QColor(255, 255, 255));
  const QColor half(image.pixel(20, 120));
  EXPECT_NEAR(half.red(), 127, 2);
  EXPECT_NEAR(half.blue(), 255, 1);
  EXPECT_EQ(inkIn(image, QRect(100, 100, 40, 40)), 0);
}

TEST(ScenePainter, IconsTakeTheCurrentColour) {
  SceneNode icon = createVarnoIconGroup("zoom-in");
  icon.paint.color = "#00aa00";
  const QImage image = paint(icon, 8);
  EXPECT_GT(pixelsNear(image, image.rect(), QColor(0, 0xaa, 0), 60), 50);
  EXPECT_EQ(pixelsNear(image, image.rect(), QColor(0, 0, 0), 60), 0);
}

TEST(ScenePainter, TextIsCentredOnItsAnchor) {
  SceneNode root("svg");
  SceneNode text = makeText({100, 50}, "Kiểm tra đơn hàng");
  text.paint.fill = "#000000";
  text.paint.fontFamily = "\"No Such Font\", sans-serif";
  text.paint.fontSize = 14;
  text.paint.textAnchor = TextAnchor::Middle;
  text.paint.dominantBaseline = DominantBaseline::Middle;
  root.append(text);
  const QImage image = paint(root, 1);
  const int left = inkIn(image, QRect(0, 35, 100, 30));
  const int right = inkIn(image, QRect(100, 35, 100, 30));
  EXPECT_GT(left, 30);
  EXPECT_NEAR(left, right, (left + right) / 4);
  // Centred on y = 50: nothing far above or below.
  EXPECT_EQ(inkIn(image, QRect(0, 0, 200, 35)), 0);
  EXPECT_EQ(inkIn(image, QRect(0, 66, 200, 134)), 0);
  EXPECT_EQ(sceneFont("\"No Such Font\", sans-serif", 12, 400).families().back(), "Noto Sans");
}

TEST(ScenePainter, DashesAndCulling) {
  SceneNode root("svg");
  SceneNode dashed = stroked(makeLine({0, 10}, {200, 10}), "#000000", 2, true);
  dashed.paint.dashArray = std::vector<double>{6, 4};
  root.append(dashed);
  root.append(stroked(makeLine({0, 30}, {200, 30}), "#000000", 2, true));
  const QImage image = paint(root, 1);
  const int dashedInk = inkIn(image, QRect(0, 9, 200, 2));
  const int solidInk = inkIn(image, QRect(0, 29, 200, 2));
  EXPECT_NEAR(dashedInk, solidInk * 6 / 10, solidInk / 10);

  // Items outside the exposed area are left out.
  const PreparedScene prepared(root);
  EXPECT_EQ(prepared.size(), 2u);
  QImage part(200, 200, QImage::Format_RGB32);
  part.fill(Qt::white);
  QPainter painter(&part);
  prepared.paint(painter, QTransform(), QRectF(0, 25, 200, 10));
  painter.end();
  EXPECT_EQ(inkIn(part, QRect(0, 9, 200, 2)), 0);
  EXPECT_GT(inkIn(part, QRect(0, 29, 200, 2)), 100);
}

// The darkest channel sum in the area (765 is white).
int darkest(const QImage& image, const QRect& area) {
  int best = 765;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c(image.pixel(x, y));
      best = std::min(best, c.red() + c.green() + c.blue());
    }
  return best;
}

TEST(ScenePainter, TinyTextBecomesAFaintBarAndTinyIconsAreLeftOut) {
  SceneNode root("svg");
  SceneNode text = makeText({500, 500}, "Check the order of customer 12");
  text.paint.fill = "#111827";
  text.paint.fontSize = 12;
  text.paint.textAnchor = TextAnchor::Middle;
  text.paint.dominantBaseline = DominantBaseline::Middle;
  root.append(text);
  SceneNode icon = createVarnoIconGroup("userTaskMarker", {"", iconPlacement(1000, 480, 20)});
  icon.paint.color = "#2f3a46";
  root.append(icon);

  // Readable: dark glyphs, and the icon.
  const QImage near = paint(root, 1, {1100, 600});
  EXPECT_LT(darkest(near, QRect(400, 480, 200, 40)), 200);
  EXPECT_GT(inkIn(near, QRect(995, 475, 30, 30)), 20);
  // At a tenth of the size the text is 1.2 px high: a faint bar, centred where the text was;
  // the 2 px icon is left out.
  const QImage far = paint(root, 0.1, {110, 60});
  EXPECT_GT(inkIn(far, QRect(40, 48, 20, 4)), 4);
  EXPECT_GT(darkest(far, QRect(40, 48, 20, 4)), 300);
  EXPECT_EQ(inkIn(far, QRect(0, 0, 38, 60)), 0);
  EXPECT_EQ(inkIn(far, QRect(98, 46, 5, 5)), 0);
}

TEST(ScenePainter, TextAtLeastFourScreenPixelsHighIsDrawnAsText) {
  SceneNode root("svg");
  SceneNode text = makeText({500, 500}, "Check the order of customer 12");
  text.paint.fill = "#111827";
  text.paint.fontSize = 12;
  text.paint.textAnchor = TextAnchor::Middle;
  text.paint.dominantBaseline = DominantBaseline::Middle;
  root.append(text);
  const PreparedScene prepared(root);
  // At 0.34 of the size the text is 4 logical pixels high: glyphs, not a faint bar. On a
  // display of twice the density, 3 logical pixels are 6 of the screen's: glyphs too.
  for (const auto& [scale, ratio] : {std::pair{0.34, 1.0}, std::pair{0.25, 2.0}}) {
    SCOPED_TRACE(ratio);
    QImage image(static_cast<int>(1100 * scale * ratio), static_cast<int>(600 * scale * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    prepared.paint(painter, QTransform::fromScale(scale, scale), QRectF());
    painter.end();
    const int middle = static_cast<int>(500 * scale * ratio);
    // A faint bar is 45 % ink at most (a channel sum of about 456 here); glyphs are darker.
    EXPECT_LT(darkest(image, QRect(middle - 40, middle - 6, 80, 12)), 420);
  }
}

TEST(ScenePainter, OutlinedBoxesAndEllipsesKeepTheirOutlineAndFill) {
  SceneNode root("svg");
  SceneNode circle = makeCircle({50, 50}, 30);
  circle.paint.fill = "#ff0000";
  circle.paint.stroke = "#0000ff";
  circle.paint.strokeWidth = 4;
  circle.paint.nonScalingStroke = true;
  root.append(circle);
  SceneNode box = makeRect({20, 100, 60, 40}, 8);
  box.paint.fill = "#00ff00";
  box.paint.stroke = "#0000ff";
  box.paint.strokeWidth = 2;
  root.append(box);
  const QImage image = paint(root, 2, {200, 300});
  EXPECT_EQ(QColor(image.pixel(100, 100)), QColor(255, 0, 0));
  // The outline is 4 px on screen whatever the zoom: centred on the circle's edge at x = 160.
  EXPECT_EQ(QColor(image.pixel(160, 100)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(image.pixel(163, 100)), QColor(255, 255, 255));
  EXPECT_EQ(QColor(image.pixel(156, 100)), QColor(255, 0, 0));
  // The box's outline scales: 2 units are 4 px, centred on its edge at y = 200.
  EXPECT_EQ(QColor(image.pixel(100, 200)), QColor(0, 0, 255));
  EXPECT_EQ(QColor(image.pixel(100, 203)), QColor(0, 255, 0));
  EXPECT_EQ(QColor(image.pixel(100, 196)), QColor(255, 255, 255));
}

TEST(ScenePainter, ImagesLoadFromDataAndUnknownReferencesGiveNothing) {
  EXPECT_TRUE(loadSceneImage("https://example.com/logo.png").isNull());
  EXPECT_TRUE(loadSceneImage("data:image/png,notbase64").isNull());
  // A 1 x 1 red PNG.
  const QImage red = loadSceneImage(
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/"
      "pLvAAAAAElFTkSuQmCC");
  ASSERT_FALSE(red.isNull());
  EXPECT_EQ(QColor(red.pixel(0, 0)), QColor(255, 0, 0));
}

}  // namespace
}  // namespace varno
