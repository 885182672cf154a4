/*
 * Turns an imported document into SVG text and then feeds that same text to the PNG renderer, so
 * the second step depends on the first having succeeded. Failures are read from the returned
 * Result, whose error holds the message.
 */
#include "shell/editor_document_exporter.h"

#include <gtest/gtest.h>

#include "editor/model/new_document.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/host_area.h"
#include "editor/export/png_export.h"
#include "shell/texts.h"

namespace varno {
namespace {

constexpr std::string_view kLogo = "data:image/png;base64,iVBORw0KGgo=";

TEST(EditorDocumentExporter, SvgEmbedsTheGivenLogoAndRendersToPng) {
  HostArea area;
  Modeler editor({.container = &area});
  EditorDocumentExporter exporter{std::string(kLogo)};
  editor.importXML(newDocumentXml());

  const Result<std::string> svg = exporter.saveSVG(editor);
  ASSERT_TRUE(svg) << svg.error();
  EXPECT_NE(svg->find("<svg"), std::string::npos);
  EXPECT_NE(svg->find(kLogo), std::string::npos);

  const Result<std::vector<std::uint8_t>> png = exporter.renderPngBytes(*svg);
#if VARNO_PNG_RASTER
  ASSERT_TRUE(png) << png.error();
  // Stops the test before index 1 is read from a shorter buffer; a PNG signature is eight bytes
  // long, with 'P' second.
  ASSERT_GE(png->size(), 8u);
  EXPECT_EQ((*png)[1], 'P');
#else
  // A build without the raster unit answers the message that says so.
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error(), kPngUnavailableMessage);
#endif
}

TEST(EditorDocumentExporter, FailuresAnswerMessagesInsteadOfThrowing) {
  HostArea area;
  Modeler editor({.container = &area});
  EditorDocumentExporter exporter{""};
  // No importXML came before this call, so the editor has no document to draw.
  const Result<std::string> nothingDrawn = exporter.saveSVG(editor);
  ASSERT_FALSE(nothingDrawn);
  EXPECT_EQ(nothingDrawn.error(), shell_text::kSvgExportFailed);

  EXPECT_FALSE(exporter.renderPngBytes("<svg xmlns='http://www.w3.org/2000/svg' width='0' height='0'/>"));
  EXPECT_FALSE(exporter.renderPngBytes("not svg"));
}

}  // namespace
}  // namespace varno
