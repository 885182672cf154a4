/*
 * Paints small scenes into an off-screen QImage and judges the painter by the pixels it leaves.
 * Most tests go through paint(), which supplies a white background and applies the zoom as a
 * transform; the culling and image-loading checks call PreparedScene and loadSceneImage directly.
 * Line widths, text and blended colours are compared within ranges, since edge smoothing and the
 * font can shift a few pixels.
 */
#include "editor/view/qt/scene_painter.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "canvas_test_support.h"
#include "editor/view/icons.h"

namespace varno {
namespace {

using testing::inkIn;
using testing::pixelsNear;

QImage paint(const SceneNode& root, double scale, QSize size = {200, 200}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  paintScene(painter, root, QTransform::fromScale(scale, scale));
  // Ended before the image is returned, so no painter is still active on it when its pixels are
  // read.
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

// Each strip is one pixel high, so its ink equals the line's width. Zoom 4 moves x = 10 to 40 and
// x = 30 to 120, each inside its own strip.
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

// The group's shift moves the red square from 0..40 to 100..140, so (120, 20) is red and (20, 20)
// stays white. Blue at half opacity over white leaves red near 255 * 0.5 = 127 and blue at 255.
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
  // A black pixel would mean some part of the icon does not follow paint.color.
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
  // The halves hold different letters, so their ink may differ by up to a quarter of the total.
  EXPECT_NEAR(left, right, (left + right) / 4);
  // Centred on y = 50: nothing far above or below.
  EXPECT_EQ(inkIn(image, QRect(0, 0, 200, 35)), 0);
  EXPECT_EQ(inkIn(image, QRect(0, 66, 200, 134)), 0);
  // The unknown family must not end the list: the generic sans-serif has to resolve to a named
  // font at its end.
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
  // A dash of 6 and a gap of 4 ink 6 of every 10 pixels: about 240 where the solid line has 400,
  // give or take 40.
  EXPECT_NEAR(dashedInk, solidInk * 6 / 10, solidInk / 10);

  // Items outside the exposed area are left out.
  const PreparedScene prepared(root);
  EXPECT_EQ(prepared.size(), 2u);
  QImage part(200, 200, QImage::Format_RGB32);
  part.fill(Qt::white);
  QPainter painter(&part);
  // The exposed area spans y = 25 to 35, which takes in the solid line at 30 and leaves out the
  // dashed one at 10.
  prepared.paint(painter, QTransform(), QRectF(0, 25, 200, 10));
  painter.end();
  EXPECT_EQ(inkIn(part, QRect(0, 9, 200, 2)), 0);
  EXPECT_GT(inkIn(part, QRect(0, 29, 200, 2)), 100);
}

// A web address and a data URL without the base64 marker both give a null image, which callers can
// test for.
TEST(ScenePainter, ImagesLoadFromDataAndUnknownReferencesGiveNothing) {
  EXPECT_TRUE(loadSceneImage("https://example.com/logo.png").isNull());
  EXPECT_TRUE(loadSceneImage("data:image/png,notbase64").isNull());
  // A 1 x 1 red PNG.
  const QImage red = loadSceneImage(
      "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC");
  ASSERT_FALSE(red.isNull());
  EXPECT_EQ(QColor(red.pixel(0, 0)), QColor(255, 0, 0));
}

}  // namespace
}  // namespace varno
