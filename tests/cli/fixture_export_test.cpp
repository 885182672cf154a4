// Every real BPMN file we have exports as a picture: `varno-bpmn-cli svg` writes a well-formed
// SVG document (read back with expat) whose size follows its view box, and that SVG rasterises
// through the PNG export's own path (librsvg) at the size the PNG rules give.

#include <expat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"  // runCli is compiled into this program by cli_commands_test.cpp
#include "editor/export/png_export.h"

namespace varno::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What expat reports about an SVG text: well-formed or not, the root's expanded name and
// attributes, and how many elements it holds.
struct ParsedSvg {
  bool wellFormed = false;
  std::string error;
  std::string rootName;  // namespace URI, a blank, local name
  std::map<std::string, std::string> rootAttributes;
  std::size_t elements = 0;
};

ParsedSvg parseWithExpat(const std::string& text) {
  ParsedSvg parsed;
  XML_Parser parser = XML_ParserCreateNS("UTF-8", ' ');
  XML_SetUserData(parser, &parsed);
  XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* out = static_cast<ParsedSvg*>(data);
    if (out->elements++ > 0) return;
    out->rootName = name;
    for (const XML_Char** a = attributes; *a; a += 2) out->rootAttributes[a[0]] = a[1];
  });
  parsed.wellFormed =
      XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  if (!parsed.wellFormed) {
    parsed.error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                   std::to_string(XML_GetCurrentLineNumber(parser));
  }
  XML_ParserFree(parser);
  return parsed;
}

std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> out;
  std::istringstream in(text);
  for (double value = 0; in >> value;) out.push_back(value);
  return out;
}

#if VARNO_PNG_RASTER
// Width and height from a PNG's header chunk.
PngRasterSize pngSize(const std::vector<std::uint8_t>& png) {
  const auto word = [&](std::size_t at) {
    return static_cast<long>(png[at]) << 24 | static_cast<long>(png[at + 1]) << 16 |
           static_cast<long>(png[at + 2]) << 8 | static_cast<long>(png[at + 3]);
  };
  return png.size() >= 24 ? PngRasterSize{word(16), word(20)} : PngRasterSize{};
}
#endif

std::vector<fs::path> fixtureFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bpmn") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FixtureExport, EveryFixtureExportsAParsableSvgThatRasterises) {
  const fs::path folder = fs::path(VARNO_SHARED_DIR) / "fixtures" / "miwg";
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "no BPMN fixtures at " << folder << " (shared folder absent)";
  const std::vector<fs::path> files = fixtureFiles(folder);
  ASSERT_FALSE(files.empty()) << "no .bpmn file under " << folder;

  const fs::path output =
      fs::temp_directory_path() / ("varno-fixture-export-" + std::to_string(::getpid()) + ".svg");
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::ostringstream out, err;
    ASSERT_EQ(runCli({"svg", file.string(), "-o", output.string()}, out, err), kExitOk) << err.str();
    const std::string svg = readFile(output);

    ParsedSvg parsed = parseWithExpat(svg);
    ASSERT_TRUE(parsed.wellFormed) << parsed.error;
    EXPECT_EQ(parsed.rootName, std::string(kSvgNamespace) + " svg");
    EXPECT_GT(parsed.elements, 10u) << "the drawing holds its layers, markers and brand mark";
    const std::vector<double> viewBox = numbersOf(parsed.rootAttributes["viewBox"]);
    ASSERT_EQ(viewBox.size(), 4u) << parsed.rootAttributes["viewBox"];
    EXPECT_EQ(parsed.rootAttributes["width"], std::to_string(static_cast<long>(std::ceil(viewBox[2]))));
    EXPECT_EQ(parsed.rootAttributes["height"], std::to_string(static_cast<long>(std::ceil(viewBox[3]))));

#if VARNO_PNG_RASTER  // a build without the raster unit checks the SVG only
    std::vector<std::uint8_t> png;
    ASSERT_NO_THROW(png = renderPngBytes(svg));
    ASSERT_TRUE(hasPngSignature(png));
    EXPECT_EQ(pngSize(png), pngRasterSize(viewBox[2], viewBox[3]));
#endif
  }
  fs::remove(output);
}

}  // namespace
}  // namespace varno::cli
