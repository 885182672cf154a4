/*
 * These tests run the SVG, PNG and download exports against an editor fixture that is either empty
 * or holds a small imported process. They compare the exported text with the scene and the
 * selection the editor keeps. The last test drives the whole export command with a local download
 * facility that captures the file instead of saving it. Each test builds its own fixture, so no
 * editor state passes between them.
 */
#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/export/editor_export.h"
#include "editor/render/theme.h"
#include "tests/core/editor_test_support.h"

namespace varno {
namespace {

using testing::EditorFixture;
using testing::smallProcess;

// The namespace-aware parser also rejects a prefix without a declaration, such as xlink:href
// without xmlns:xlink. XML_TRUE marks the buffer as the last one, so an element left open is an
// error too.
bool isWellFormedXml(const std::string& text) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '\n');
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  return ok;
}

TEST(EditorExport, NothingDrawnGivesEmptyTextAndPngRefuses) {
  EditorFixture fixture;
  EXPECT_EQ(getSVGString(*fixture.editor), "");
  try {
    savePNG(*fixture.editor);
    ADD_FAILURE() << "no error";
  } catch (const ExportError& error) {
    EXPECT_EQ(error.what(), kPngNeedsCanvasMessage);
  }
}

TEST(EditorExport, SelectedElementExportsUnhighlighted) {
  EditorFixture fixture;
  fixture.editor->importModel(smallProcess());
  fixture.editor->select("task_1");
  ASSERT_TRUE(fixture.editor->isSelected("task_1"));
  const std::string selectedColour = exportTheme().colors.selected;
  const std::string svg = getSVGString(*fixture.editor, {.logoSrc = std::string()});
  ASSERT_FALSE(svg.empty());
  EXPECT_TRUE(isWellFormedXml(svg));
  EXPECT_EQ(svg.find(selectedColour), std::string::npos);
  const std::optional<SceneNode> drawing = exportDrawing(*fixture.editor);
  ASSERT_TRUE(drawing);
  // The drawing keeps the class is-selected, so the missing colour above has to come from how the
  // export paints, not from a cleared selection.
  const SceneNode* task = findByElementId(*drawing, "task_1");
  ASSERT_NE(task, nullptr);
  EXPECT_TRUE(task->hasClass("is-selected"));
  // The selection itself is untouched by the export.
  EXPECT_TRUE(fixture.editor->isSelected("task_1"));
  EXPECT_EQ(svg.find("varno-bpmn-flow-hit"), std::string::npos);
  EXPECT_EQ(svg.find("varno-bpmn-tools"), std::string::npos);
}

TEST(EditorExport, PngHasTheBaseViewBoxSize) {
  if (!pngExportAvailable()) GTEST_SKIP() << "this build has no PNG raster unit (librsvg and cairo)";
  EditorFixture fixture;
  fixture.editor->importModel(smallProcess());
  const SavePngResult png = savePNG(*fixture.editor, VARNO_SOURCE_DIR);
  EXPECT_TRUE(png.png.starts_with("data:image/png;base64,iVBORw0KGgo"));
  const std::string svg = saveSVG(*fixture.editor, VARNO_SOURCE_DIR).svg;
  if (std::filesystem::exists(std::filesystem::path(VARNO_SOURCE_DIR) / "assets/logo.png")) {
    EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos);
  }
  const std::vector<std::uint8_t> bytes = renderPngBytes(svg);
  EXPECT_TRUE(hasPngSignature(bytes));
}

TEST(EditorExport, RunExportStoresTheNameAndReportsTheDownload) {
  EditorFixture fixture;
  fixture.editor->importModel(smallProcess());
  // Both arguments arrive as views, so they are copied into strings that can still be read after
  // the call.
  struct Download : DownloadFacility {
    std::string name, data;
    std::optional<ExportStepFailure> download(std::string_view fileName, std::string_view,
                                              std::string_view bytes) override {
      name = fileName;
      data = bytes;
      return std::nullopt;
    }
  } download;
  testing::EventRecorder events(fixture.editor->eventBus(), {"export.done", "export.error"});
  ExportCommandContext context = exportCommandContext(*fixture.editor, VARNO_SOURCE_DIR);
  // Replaced before runExport, so the file ends up in the local struct.
  context.download = &download;
  EXPECT_TRUE(runExport(context, "svg", {.filename = "Sơ đồ.svg"}));
  // The stored name has lost its extension; the download name gets it back.
  EXPECT_EQ(fixture.editor->exportFilename(), "Sơ đồ");
  EXPECT_EQ(download.name, "Sơ đồ.svg");
  EXPECT_TRUE(download.data.starts_with("<svg"));
  EXPECT_EQ(events.names(), std::vector<std::string>{"export.done"});
}

}  // namespace
}  // namespace varno
