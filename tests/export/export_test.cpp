/*
 * Tests of the export code from its smallest helpers up to the full command: raster size, file
 * names, the SVG scene and its text, base64, PNG rendering, and the order of events in runExport.
 * Most SVG and PNG tests start from one hand-built surface, turn it into text, and check that text
 * or the pixels rendered from it. Tests that read pixels are skipped when the build has no raster
 * unit, while the error messages are checked in both kinds of build. The command tests replace the
 * file chooser and the download with fakes that record what they were given.
 */
#if VARNO_PNG_RASTER
#include <cairo.h>
#endif
#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "editor/export/export_command.h"
#include "editor/core/export_name.h"
#include "editor/export/png_export.h"
#include "editor/scene/scene.h"
#include "editor/export/svg_export.h"

namespace varno {
namespace {

// ---- a drawing as the renderer makes it, small enough to read

SceneNode sampleSurface() {
  // The surface mixes what an export keeps (marker, flow line, task) with what it drops (hit path,
  // tools layer). Later tests look these parts up by class or element id and sample pixels at
  // fixed positions, so a changed class, id or coordinate here changes their results.
  SceneNode svg("svg");
  svg.addClass("varno-bpmn-svg");
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "Varno BPMN diagram");
  svg.setAttribute("viewBox", "0 0 600 400");
  SceneNode defs("defs");
  SceneNode marker("marker");
  marker.setAttribute("id", "varno-bpmn-sequence-end");
  marker.append(makePath("M 0 0 L 10 5 L 0 10 Z")).addClass("varno-bpmn-sequence-marker");
  defs.append(std::move(marker));
  svg.append(std::move(defs));
  svg.append(makeGroup("varno-bpmn-layer varno-bpmn-pools"));
  svg.append(makeGroup("varno-bpmn-layer varno-bpmn-lanes"));

  SceneNode edges = makeGroup("varno-bpmn-layer varno-bpmn-edges");
  SceneNode flow = makeGroup("varno-bpmn-flow varno-bpmn-flow-sequenceFlow");
  flow.setAttribute(kElementIdAttribute, "Flow_1");
  // The hit path shares its geometry with the visible line, so the two can be told apart only by
  // class and paint.
  SceneNode hit = makePath("M 200 100 L 300 100");
  hit.addClass("varno-bpmn-flow-hit");
  hit.paint.stroke = "transparent";
  hit.paint.strokeWidth = 24;
  flow.append(std::move(hit));
  SceneNode line = makePath("M 200 100 L 300 100");
  line.paint.fill = "none";
  line.paint.stroke = "#4b5563";
  line.paint.strokeWidth = 1.35;
  flow.append(std::move(line));
  edges.append(std::move(flow));
  svg.append(std::move(edges));

  SceneNode shapes = makeGroup("varno-bpmn-layer varno-bpmn-shapes");
  SceneNode task = makeGroup("varno-bpmn-element varno-bpmn-activity varno-bpmn-type-task is-selected");
  task.setAttribute(kElementIdAttribute, "Task_1");
  task.setStyleProperty("--kb-fill", "#ff0000");
  // The box covers x 60 to 180 and y 60 to 140. The pixel test samples (70, 130), which lies
  // inside the rounded corner and clear of the border and the label.
  SceneNode box = makeRect({60, 60, 120, 80}, 8);
  box.paint.fill = "#ff0000";
  box.paint.stroke = "#2f3a46";
  box.paint.strokeWidth = 1.2;
  task.append(std::move(box));
  SceneNode label = makeText({120, 100}, "Kiểm tra đơn hàng");
  label.addClass("varno-bpmn-label");
  label.paint.fill = "#111827";
  label.paint.fontSize = 12;
  task.append(std::move(label));
  shapes.append(std::move(task));
  svg.append(std::move(shapes));

  SceneNode tools = makeGroup("varno-bpmn-layer varno-bpmn-tools");
  SceneNode handle = makeCircle({200, 100}, 5);
  handle.addClass("varno-bpmn-endpoint-handle");
  tools.append(std::move(handle));
  svg.append(std::move(tools));
  return svg;
}

// Same size as the view box of the sample surface, so an export with it is neither zoomed nor
// moved.
const Bounds kView{0, 0, 600, 400};

std::filesystem::path logoPath() { return std::filesystem::path(VARNO_SOURCE_DIR) / "assets" / "logo.png"; }

bool isWellFormedXml(const std::string& text) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '\n');
  // Expat takes the length as an int, so the text has to be smaller than 2 GiB.
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

// Width and height from the PNG's header chunk.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::vector<std::uint8_t>& png) {
  // A PNG starts with 8 signature bytes, then the header chunk's 4-byte length and 4-byte type,
  // which puts the width at offset 16 and the height at 20, both big-endian. The vector must hold
  // at least 24 bytes. A width of 600 is stored as 0, 0, 2, 88, and 2 * 256 + 88 = 600. The bytes
  // are widened to unsigned before the shift, as a high byte moved up by 24 would not fit a signed
  // int.
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) | (std::uint32_t{png[at + 2]} << 8) |
           std::uint32_t{png[at + 3]};
  };
  return {be32(16), be32(20)};
}

#if VARNO_PNG_RASTER
// The bytes of a standard base64 text.
std::vector<std::uint8_t> base64Decoded(std::string_view text) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> out;
  // Each character adds 6 bits, and a byte is taken from the top as soon as 8 are waiting. For
  // "Zg==", Z is 25 and g is 32, so bits is 25 * 64 + 32 = 1632 with 12 waiting; shifting right by
  // 4 gives 102, the letter f. The 4 bits left over are dropped when the padding ends the loop.
  // Old bits that run off the top of the unsigned value do no harm, since at most 12 are still in
  // use.
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) break;  // padding ends the data
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>((bits >> count) & 255));
    }
  }
  return out;
}
#endif

#if VARNO_PNG_RASTER
// Read position for cairo's stream callback. It points at the vector without owning it, so the
// vector has to outlive the read.
struct PngReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// The (r, g, b) of one pixel of the PNG.
std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& png, int x, int y) {
  PngReader reader{&png};
  // Cairo takes a plain function pointer, so the lambda captures nothing and gets its state
  // through the closure argument.
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<PngReader*>(closure);
        // Asking for more than is left reports an error instead of a partial copy. A cut-off PNG
        // then puts the surface in an error state, and the caller gets -1 for each channel.
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->begin() + static_cast<std::ptrdiff_t>(r->at), length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  // No real channel can be -1, so a failed decode cannot match an expected colour.
  std::array<int, 3> rgb{-1, -1, -1};
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    // Rows are stride bytes apart, which may be more than four times the width. x and y must lie
    // inside the picture.
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    // Cairo keeps a pixel as one 32-bit value in native byte order with alpha in the top byte, so
    // shifting the value works on any machine where indexing bytes would not. Colours are
    // premultiplied by alpha, so they equal the written ones only where the pixel is opaque.
    std::uint32_t argb = 0;
    std::memcpy(&argb, row + x * 4, 4);
    rgb = {static_cast<int>((argb >> 16) & 255), static_cast<int>((argb >> 8) & 255), static_cast<int>(argb & 255)};
  }
  cairo_surface_destroy(surface);
  return rgb;
}
#else
// A build without the raster unit makes no PNG whose pixels could be read; the tests that would
// read them skip first.
std::array<int, 3> pixelAt(const std::vector<std::uint8_t>&, int, int) {
  ADD_FAILURE() << "no PNG to read pixels from in a build without the raster unit";
  return {-1, -1, -1};
}
#endif

// The PNG tests that need pixels skip in a build without the raster unit (librsvg and cairo).
#define VARNO_SKIP_WITHOUT_PNG_RASTER() \
  if (!pngExportAvailable()) GTEST_SKIP() << "this build has no PNG raster unit (librsvg and cairo)"

// ---- raster size

TEST(PngRasterSize, ShrinksToTheSideAndAreaLimitsOnly) {
  struct Case {
    double w, h;
    long width, height;
    const char* why;
  };
  // The side limit comes first: 20000 by 1000 is scaled by 8192 / 20000 = 0.4096, and 409.6 is cut
  // to 409. The area limit follows: 8192 by 8192 passes the side limit but has four times the
  // allowed pixels, so both sides are halved. A side that falls below one pixel is raised to 1, as
  // with 100000 by 1, where the height would be about 0.08.
  const Case cases[] = {
      {20000, 1000, 8192, 409, "a wide view is cut to 8192 on its long side"},
      {5000, 5000, 4096, 4096, "the area limit gives 16,777,216 pixels exactly"},
      {1200, 800, 1200, 800, "one unit per pixel below the limits"},
      {0.3, 0.2, 1, 1, "at least one pixel per side"},
      {100000, 1, 8192, 1, "a thin strip keeps one pixel"},
      {8192, 8192, 4096, 4096, "a full-size square is cut by area"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const PngRasterSize size = pngRasterSize(c.w, c.h);
    EXPECT_EQ(size, (PngRasterSize{c.width, c.height}));
    // Checked on the result, so rounding a side up past the area limit would show here.
    EXPECT_LE(size.width * size.height, kMaxPngPixels);
  }
}

TEST(PngRasterSize, RefusesSizesThatAreNotPositiveNumbers) {
  // NAN compares false with everything, so a check for "zero or less" would let it through, and
  // INFINITY is positive. Both need a test of their own.
  const double bad[][2] = {{0, 100}, {100, 0}, {-5, 10}, {NAN, 10}, {10, INFINITY}};
  for (const auto& size : bad) {
    SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
    try {
      pngRasterSize(size[0], size[1]);
      ADD_FAILURE() << "no error";
    } catch (const ExportError& error) {
      EXPECT_EQ(error.what(), kInvalidDiagramSizeMessage);
    }
  }
}

// ---- export names

TEST(ExportName, CleansTheWantedName) {
  struct Case {
    std::string_view text, expected;
  };
  // The extension goes whatever its case, but only once: "a:b|c?.png.png" keeps its inner ".png".
  // Characters such as < > : | ? each become a dash, while accented letters and inner spaces stay.
  // A name with nothing left but dots and spaces falls back to "varno-bpmn".
  const Case cases[] = {
      {"<plan>.PNG", "-plan-"},
      {" . . ", "varno-bpmn"},
      {"  Quy trình bán hàng.svg  ", "Quy trình bán hàng"},
      {"a:b|c?.png.png", "a-b-c-.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sanitizeExportName(c.text), c.expected);
  }
  // Longer names are cut to 120.
  EXPECT_EQ(sanitizeExportName(std::string(300, 'x')), std::string(120, 'x'));
}

// ---- SVG text

TEST(SvgExport, TrimsEditingAidsAndAddsSheetSizeAndMark) {
  const SceneNode surface = sampleSurface();
  // After the surface come the visible view box and the base view box. The first becomes viewBox,
  // written with two decimals, so 300.004 gives 300. The second gives width and height, rounded
  // up, so 1200.2 gives 1201. A zoomed view is therefore shown at the size of the base view.
  const SvgExportSource source{&surface, {100, 50, 300.004, 200}, {0, 0, 1200.2, 800}};
  const std::optional<SceneNode> scene = buildExportScene(source, {});
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->attribute("xmlns"), std::string(kSvgNamespace));
  EXPECT_EQ(scene->attribute("width"), "1201");
  EXPECT_EQ(scene->attribute("height"), "800");
  EXPECT_EQ(scene->attribute("viewBox"), "100 50 300 200");
  EXPECT_EQ(scene->attribute("role"), "img");
  ASSERT_FALSE(scene->children.empty());
  // SVG paints in document order, so the mark has to be the last child to lie on top of the
  // drawing.
  EXPECT_EQ(scene->children.front().tag, "style");
  EXPECT_EQ(scene->children.front().text, exportStyleSheet());
  EXPECT_TRUE(scene->children.back().hasClass("varno-bpmn-export-brand"));
  EXPECT_EQ(findByClass(*scene, "varno-bpmn-tools"), nullptr);
  EXPECT_EQ(findByClass(*scene, "varno-bpmn-flow-hit"), nullptr);
  // Only the hit path inside the flow is removed; the group that carries the element id stays.
  EXPECT_NE(findByElementId(*scene, "Flow_1"), nullptr);
  EXPECT_NE(findByClass(*scene, "varno-bpmn-sequence-marker"), nullptr);
  // The drawing itself is left as it was.
  EXPECT_NE(findByClass(surface, "varno-bpmn-tools"), nullptr);
}

TEST(SvgExport, PictureSizeIgnoresArithmeticNoiseBelowTheViewBoxPrecision) {
  // A fitted view box computed as a difference of coordinates can carry noise far below the
  // two decimals the view box is written with; it must not add a pixel the view box lacks.
  const SceneNode surface = sampleSurface();
  struct Case {
    double width, height;
    const char* svgWidth;
    const char* svgHeight;
  };
  // A side is rounded to two decimals first and only then up to a whole pixel: 1600.004 becomes
  // 1600.00 and stays 1600, while 1600.006 becomes 1600.01 and gives 1601. 0.001 rounds to zero
  // and is raised to 1.
  const Case cases[] = {
      {1600.0000000002, 904.0000000001, "1600", "904"},
      {1600.004, 903.996, "1600", "904"},
      {1600.006, 903.2, "1601", "904"},
      {0.001, 0.4, "1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.svgWidth);
    const Bounds base{0, 0, c.width, c.height};
    const std::optional<SceneNode> scene = buildExportScene({&surface, base, base}, {});
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->attribute("width"), c.svgWidth);
    EXPECT_EQ(scene->attribute("height"), c.svgHeight);
    EXPECT_EQ(exportSide(c.width), std::stol(c.svgWidth));
#if VARNO_PNG_RASTER
    const std::string png = savePNG(getSVGString({&surface, base, base}, {}), base).png;
    // The base64 data starts after the comma of the data URI. Without a comma, npos + 1 wraps to 0
    // and the whole text would be decoded.
    EXPECT_EQ(pngSize(base64Decoded(png.substr(png.find(',') + 1))),
              (std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(std::stoul(c.svgWidth)),
                                                       static_cast<std::uint32_t>(std::stoul(c.svgHeight))}));
#endif
  }
  // An endless side gives 1 here, whereas pngRasterSize throws for it.
  EXPECT_EQ(exportSide(std::numeric_limits<double>::infinity()), 1);
}

TEST(SvgExport, SelectionStaysAClassButIsNeverPainted) {
  const SceneNode surface = sampleSurface();
  const std::string svg = getSVGString({&surface, kView, kView}, {});
  // The class name may stay in the text because no rule of the style sheet refers to it.
  EXPECT_NE(svg.find("is-selected"), std::string::npos);
  EXPECT_EQ(exportStyleSheet().find("is-selected"), std::string::npos);
  EXPECT_EQ(exportStyleSheet().find("#0ea5e9"), std::string::npos);
}

TEST(SvgExport, StyleSheetHasOneRulePerLineInOrder) {
  const std::string& sheet = exportStyleSheet();
  // Adding or removing a rule changes this count. The first and last rules are matched with their
  // line ends, so the sheet has to close with a newline too.
  EXPECT_EQ(std::count(sheet.begin(), sheet.end(), '\n'), 37);
  EXPECT_TRUE(sheet.starts_with(".varno-bpmn-svg { background: #ffffff; }\n"));
  EXPECT_NE(sheet.find(".varno-bpmn-lane-label { font-family: \"Segoe UI\", \"Noto Sans\", Arial, \"DejaVu Sans\", "
                       "sans-serif; letter-spacing: 0; fill: var(--kb-text, #111827); text-anchor: middle; "
                       "dominant-baseline: middle; }\n"),
            std::string::npos);
  EXPECT_TRUE(sheet.ends_with(
      ".varno-bpmn-logo-text { fill: #ffffff; font-size: 15px; font-weight: 800; letter-spacing: 0; }\n"));
}

TEST(SvgExport, NothingDrawnGivesEmptyText) {
  // A null surface means that nothing was drawn. The SVG functions answer with empty text instead
  // of throwing; it is savePNG that turns empty text into an error.
  EXPECT_EQ(getSVGString({nullptr, kView, kView}, {}), "");
  EXPECT_EQ(saveSVG({nullptr, kView, kView}, logoPath().string()).svg, "");
}

TEST(SvgExport, BrandMarkSitsEighteenUnitsInFromTheCorner) {
  // The right edge is -40 + 800 = 760, and 760 - 18 - 150 = 592. The bottom edge is 10 + 500 =
  // 510, and 510 - 18 - 38 = 454.
  const Bounds view{-40, 10, 800, 500};
  const SceneNode withLogo = makeBrandMark(view, "data:image/png;base64,AAAA");
  ASSERT_EQ(withLogo.children.size(), 1u);
  const SceneNode& image = withLogo.children[0];
  EXPECT_EQ(image.attribute("x"), "592");
  EXPECT_EQ(image.attribute("y"), "454");
  EXPECT_EQ(image.attribute("width"), "150");
  EXPECT_EQ(image.attribute("height"), "38");
  EXPECT_EQ(image.attribute("preserveAspectRatio"), "xMidYMid meet");
  EXPECT_EQ(image.attribute("href"), "data:image/png;base64,AAAA");
  // SVG 1.1 readers know only xlink:href, while SVG 2 uses the plain href, so the image carries
  // both.
  EXPECT_EQ(image.attribute("xlink:href"), "data:image/png;base64,AAAA");
  EXPECT_EQ(withLogo.attribute("href"), std::string(kBrandLinkUrl));
  EXPECT_EQ(withLogo.attribute("target"), "_blank");

  const SceneNode textMark = makeBrandMark(view, {});
  const SceneNode* box = findByClass(textMark, "varno-bpmn-logo-box");
  const SceneNode* text = findByClass(textMark, "varno-bpmn-logo-text");
  ASSERT_TRUE(box && text);
  // The text mark starts at the same x as the logo although its box is only 132 wide, so it ends
  // 36 units from the right edge, not 18. Its text is set in by 14.
  EXPECT_EQ(box->attribute("x"), "592");
  EXPECT_EQ(box->attribute("width"), "132");
  EXPECT_EQ(box->attribute("height"), "30");
  EXPECT_EQ(box->attribute("rx"), "6");
  EXPECT_EQ(text->attribute("x"), "606");
  EXPECT_EQ(text->attribute("y"), "475");
  EXPECT_EQ(text->text, kBrandLinkText);
}

TEST(SvgExport, StandaloneEmbedsTheLogoOrFallsBackToTheTextMark) {
  const SceneNode surface = sampleSurface();
  const SvgExportSource source{&surface, kView, kView};
  if (!std::filesystem::exists(logoPath())) GTEST_SKIP() << "assets/logo.png is missing";

  const std::string embedded = saveSVG(source, "assets/logo.png", VARNO_SOURCE_DIR).svg;
  EXPECT_NE(embedded.find("href=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
  // The search includes the class attribute because the style sheet names varno-bpmn-logo-text in
  // every export, with or without the text mark.
  EXPECT_EQ(embedded.find("class=\"varno-bpmn-logo-text\""), std::string::npos);

  // A source that already is a data URI reaches the image unchanged.
  const std::string asData = getStandaloneSVGString(source, "data:image/png;base64,QUJD");
  EXPECT_NE(asData.find("xlink:href=\"data:image/png;base64,QUJD\""), std::string::npos);

  // A missing file, an empty source and a web address all end in the text mark. A logo that can't
  // be read doesn't make the export fail.
  for (const std::string_view unreadable : {"assets/no-such-logo.png", "", "https://varno.dev/logo.png"}) {
    SCOPED_TRACE(unreadable);
    const std::string svg = getStandaloneSVGString(source, unreadable, VARNO_SOURCE_DIR);
    EXPECT_NE(svg.find("class=\"varno-bpmn-logo-text\""), std::string::npos);
    EXPECT_EQ(svg.find("<image"), std::string::npos);
  }
}

TEST(SvgExport, LogoReadFailuresSayWhy) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "varno-export-test";
  std::filesystem::create_directories(folder);
  // Opening and closing the stream is enough to create a file of zero bytes.
  std::ofstream(folder / "empty.png").close();
  // The temporary stream is destroyed at the end of the statement, which flushes the text to disk
  // before logoDataUri reads it.
  std::ofstream(folder / "logo.txt") << "not an image";
  struct Case {
    std::string_view src, error;
  };
  // A missing local file is reported in the words of a failed web request. An empty file and one
  // that is no image share the encoding message.
  const Case cases[] = {
      {"missing.png", "Logo request failed with 404"},
      {"empty.png", "Unable to encode export asset."},
      {"logo.txt", "Unable to encode export asset."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    std::string error;
    // EXPECT rather than ASSERT lets the loop finish after a failure, so the folder is still
    // removed below.
    EXPECT_FALSE(logoDataUri(c.src, folder.string(), &error));
    EXPECT_EQ(error, c.error);
  }
  std::filesystem::remove_all(folder);
}

TEST(Base64, EncodesEveryTailLength) {
  EXPECT_EQ(base64Encode(""), "");
  EXPECT_EQ(base64Encode("f"), "Zg==");
  EXPECT_EQ(base64Encode("fo"), "Zm8=");
  EXPECT_EQ(base64Encode("foo"), "Zm9v");
  // Bytes above 127 have to be handled as unsigned, or sign extension would spill into the
  // neighbouring groups of 6 bits. FF FE FD splits into 63, 63, 59 and 61, which are "/", "/", "7"
  // and "9".
  EXPECT_EQ(base64Encode("\xff\xfe\xfd\x00"), "//79");
}

// ---- PNG

TEST(PngExport, ExportedSvgParsesAndRendersOnWhite) {
  VARNO_SKIP_WITHOUT_PNG_RASTER();
  const SceneNode surface = sampleSurface();
  const std::string svg = saveSVG({&surface, kView, kView}, "assets/logo.png", VARNO_SOURCE_DIR).svg;
  ASSERT_TRUE(isWellFormedXml(svg));
  const std::vector<std::uint8_t> png = renderPngBytes(svg);
  // Stops the test here if the result is no PNG, because pngSize reads fixed offsets without
  // checking the length.
  ASSERT_TRUE(hasPngSignature(png));
  EXPECT_EQ(pngSize(png), (std::pair<std::uint32_t, std::uint32_t>{600, 400}));
  EXPECT_EQ(pixelAt(png, 5, 5), (std::array<int, 3>{255, 255, 255}));      // background
  EXPECT_EQ(pixelAt(png, 70, 130), (std::array<int, 3>{255, 0, 0}));       // the task's own fill
  EXPECT_EQ(pixelAt(png, 200, 112), (std::array<int, 3>{255, 255, 255}));  // no hit path painted
}

TEST(PngExport, ZoomedExportIsSizedByViewBoxOrBaseViewBox) {
  VARNO_SKIP_WITHOUT_PNG_RASTER();
  const SceneNode surface = sampleSurface();
  // The root says 1200 by 800 from the base view box, yet renderPngBytes takes its size from
  // viewBox and makes 300 by 200 pixels. savePNG gets the base view box as an argument of its own.
  const std::string svg = getStandaloneSVGString({&surface, {0, 0, 300, 200}, {0, 0, 1200, 800}}, {});
  EXPECT_EQ(pngSize(renderPngBytes(svg)), (std::pair<std::uint32_t, std::uint32_t>{300, 200}));
  const SavePngResult saved = savePNG(svg, {0, 0, 1199.5, 800});
  ASSERT_TRUE(saved.png.starts_with("data:image/png;base64,iVBORw0KGgo"));
}

TEST(PngExport, RenderPngBytesFailsWithItsMessages) {
  struct Case {
    std::string_view svg, message;
  };
  // The first three rows fail as documents: cut-off text, a root that is not svg, and a DOCTYPE,
  // which is refused even though the svg behind it is well formed and has a usable size. The last
  // two are sound documents without a size: a view box of zero width, and no size at all.
  const Case cases[] = {
      {"<svg", kInvalidSvgMessage},
      {"<html xmlns=\"http://www.w3.org/1999/xhtml\"/>", kInvalidSvgMessage},
      {"<!DOCTYPE svg [<!ENTITY a \"b\">]><svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 5 5\"/>",
       kInvalidSvgMessage},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0 400\"/>", kInvalidDiagramSizeMessage},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", kInvalidDiagramSizeMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.svg);
    try {
      renderPngBytes(c.svg);
      ADD_FAILURE() << "no error";
    } catch (const ExportError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
#if !VARNO_PNG_RASTER
  // Without the raster unit a picture that passes those checks fails with the message that says
  // so, whichever way it is exported.
  EXPECT_FALSE(pngExportAvailable());
  const std::string valid = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"/>";
  // Wrapped as functions so that one try block can check that all three ways in fail with the same
  // message.
  const std::function<void()> exports[] = {
      [&] { renderPngBytes(valid); },
      [&] { savePNG(valid, kView); },
      [&] { rasterizeSvg(valid, 30, 20); },
  };
  for (const auto& exportPng : exports) {
    try {
      exportPng();
      ADD_FAILURE() << "no error";
    } catch (const ExportError& error) {
      EXPECT_EQ(error.what(), kPngUnavailableMessage);
    }
  }
#else
  // Without a usable view box the root's width and height give the size.
  const auto png = renderPngBytes("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\">"
                                  "<rect width=\"30\" height=\"20\" fill=\"#00f\"/></svg>");
  // A view box with parts that are not numbers counts as missing, so width and height decide the
  // size.
  EXPECT_EQ(pngSize(renderPngBytes("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0,0,x,y\" width=\"30\" "
                                   "height=\"20\"/>")),
            (std::pair<std::uint32_t, std::uint32_t>{30, 20}));
  EXPECT_EQ(pngSize(png), (std::pair<std::uint32_t, std::uint32_t>{30, 20}));
  // A blue centre shows that the content was painted, not just a blank picture of the right size.
  EXPECT_EQ(pixelAt(png, 15, 10), (std::array<int, 3>{0, 0, 255}));
#endif
}

TEST(PngExport, SavePngNeedsADrawing) {
  try {
    savePNG("", kView);
    ADD_FAILURE() << "no error";
  } catch (const ExportError& error) {
    EXPECT_EQ(error.what(), kPngNeedsCanvasMessage);
  }
}

// ---- the export command

struct FakeFile : ExportFile {
  std::string fileName;
  // Points at a string of the chooser that made the file. The file is handed over with the answer
  // and may be gone when the test looks at the data, so the text has to live elsewhere. It must be
  // set before write is called.
  std::string* written;
  std::optional<ExportStepFailure> failure;
  std::string name() const override { return fileName; }
  std::optional<ExportStepFailure> write(std::string_view data) override {
    // A planned failure returns before anything is stored, so written stays empty.
    if (failure) return failure;
    *written = data;
    return std::nullopt;
  }
};

struct FakeChooser : SaveFileChooser {
  ChooserOutcome outcome = ChooserOutcome::Chosen;
  std::optional<ExportStepFailure> writeFailure;
  std::string suggested;
  ExportFileType offered;
  std::string written;
  ChooserAnswer chooseFile(std::string_view suggestedName, const ExportFileType& type) override {
    // Recorded before the outcome is looked at, so a cancelled or broken chooser can still be
    // asked what it was offered.
    suggested = suggestedName;
    offered = type;
    if (outcome != ChooserOutcome::Chosen) return {.outcome = outcome, .error = "picker failed"};
    auto file = std::make_unique<FakeFile>();
    // The chosen name differs on purpose from the suggested one, so the test can tell which of
    // them is reported. substr(1) drops the dot: ".svg" gives "chosen.svg". The extension must not
    // be empty, as substr would then throw.
    file->fileName = "chosen." + type.extension.substr(1);
    file->written = &written;
    file->failure = writeFailure;
    return {.outcome = outcome, .file = std::move(file)};
  }
};

struct FakeDownload : DownloadFacility {
  std::string name, data;
  std::optional<ExportStepFailure> download(std::string_view fileName, std::string_view, std::string_view bytes) override {
    name = fileName;
    data = bytes;
    return std::nullopt;
  }
};

TEST(RunExport, SavesThroughChooserOrDownloadAndReportsEachEnding) {
  struct Case {
    const char* why;
    bool hasChooser;
    ChooserOutcome outcome;
    bool writeFails;
    bool producerThrows;
    bool result;
    std::vector<std::string> events;
    std::string method;
  };
  // Only a chooser that is broken or absent leads to the download; a broken one is announced
  // first, so that row expects two events in order. Cancelling, a failed write and a failed
  // producer each end the run with a single event and no method.
  const Case cases[] = {
      {"chosen file", true, ChooserOutcome::Chosen, false, false, true, {"export.done"}, "file-picker"},
      {"cancelled", true, ChooserOutcome::Cancelled, false, false, false, {"export.cancelled"}, ""},
      {"chooser broken", true, ChooserOutcome::Failed, false, false, true,
       {"export.picker.unavailable", "export.done"}, "download"},
      {"no chooser", false, ChooserOutcome::Chosen, false, false, true, {"export.done"}, "download"},
      {"write fails", true, ChooserOutcome::Chosen, true, false, false, {"export.error"}, ""},
      {"producer fails", true, ChooserOutcome::Chosen, false, true, false, {"export.error"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EventBus bus;
    std::vector<std::string> events;
    std::string method, doneName;
    for (const char* name : {"export.done", "export.cancelled", "export.error", "export.picker.unavailable"}) {
      // The event name is captured by value because the loop variable changes with each turn. The
      // rest is captured by reference, which holds because the bus is created and used within the
      // same pass as those variables.
      bus.on(name, [&, name](const EventPayload& payload) {
        events.push_back(name);
        if (const auto* m = payload.get<std::string>("method")) method = *m;
        if (const auto* f = payload.get<std::string>("filename")) doneName = *f;
      });
    }
    FakeChooser chooser;
    chooser.outcome = c.outcome;
    if (c.writeFails) chooser.writeFailure = ExportStepFailure{.error = "disk full"};
    FakeDownload download;
    std::string stored;
    bool popoverClosed = false;
    ExportCommandContext context{
        .eventBus = &bus,
        .exportFilename = "varno-bpmn",
        .storeExportFilename = [&](const std::string& name) { stored = name; },
        .produceSvg = [&]() -> std::string {
          // The exception must not leave runExport: the row with a failing producer expects a
          // false result and an export.error event.
          if (c.producerThrows) throw ExportError("broken");
          return "<svg/>";
        },
        .producePng = {},
        .closeCommandPopover = [&] { popoverClosed = true; },
        .chooser = c.hasChooser ? &chooser : nullptr,
        .download = &download,
    };
    EXPECT_EQ(runExport(context, "svg", {.filename = "<Quy trình>.SVG"}), c.result);
    EXPECT_EQ(events, c.events);
    // The cleaned name is stored in every row, even when the run is cancelled or fails. The
    // popover closes only after a success.
    EXPECT_EQ(stored, "-Quy trình-");
    EXPECT_EQ(popoverClosed, c.result);
    if (c.hasChooser) {
      // The cleaned name lost ".SVG" and gets the file type's own lower-case extension back.
      EXPECT_EQ(chooser.suggested, "-Quy trình-.svg");
      EXPECT_EQ(chooser.offered, (ExportFileType{"SVG image", "image/svg+xml", ".svg"}));
    }
    if (c.result) {
      EXPECT_EQ(method, c.method);
      // With a chooser the reported name is that of the file the user picked; with a download it
      // is the cleaned name plus extension.
      EXPECT_EQ(doneName, c.method == "file-picker" ? "chosen.svg" : "-Quy trình-.svg");
      EXPECT_EQ(c.method == "file-picker" ? chooser.written : download.data, "<svg/>");
    }
  }
}

TEST(RunExport, PngUsesTheStoredNameAndWritesBytes) {
  EventBus bus;
  FakeDownload download;
  // No chooser, no callback for storing the name and none for the popover are set, so runExport
  // has to manage without them. As no file name is passed either, the stored "plan" is used.
  ExportCommandContext context{.eventBus = &bus,
                               .exportFilename = "plan",
                               .producePng = [] { return std::vector<std::uint8_t>{0x89, 'P', 0}; },
                               .download = &download};
  EXPECT_TRUE(runExport(context, "png"));
  EXPECT_EQ(download.name, "plan.png");
  // The length is given because the data ends in a zero byte, where a plain C string would stop
  // after two characters.
  EXPECT_EQ(download.data, std::string("\x89P\0", 3));
  // An unknown format is treated as SVG.
  EXPECT_EQ(exportFileType("anything"), exportFileType("svg"));
}

}  // namespace
}  // namespace varno
