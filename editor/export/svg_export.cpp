/*
 * Turns a drawn scene into SVG text that can stand as a file of its own. A copy of the surface
 * loses its editing nodes, gains the brand mark, the view box, the size and the style sheet, and
 * is then serialised. The standalone route first turns the logo reference into a data URI; when
 * that fails it passes an empty reference, which selects the drawn text mark. The view box comes
 * from the displayed view but width and height from the base view, so a zoomed view exports at the
 * same size as an unzoomed one.
 */
#include "editor/export/svg_export.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "base/number_format.h"
#include "editor/export/png_export.h"

namespace varno {

namespace {

constexpr double kBrandWidth = 150;
constexpr double kBrandHeight = 38;
constexpr double kBrandInsetRight = 168;   // 150 wide plus 18 in from the right edge
constexpr double kBrandInsetBottom = 56;   // 38 high plus 18 in from the bottom edge
// The text box starts at the same top-left corner as the logo image would. Being only 132 by 30,
// it ends 36 from the right edge and 26 from the bottom edge.
constexpr double kTextBoxWidth = 132;
constexpr double kTextBoxHeight = 30;
constexpr double kTextBoxRadius = 6;

// A raw string, because the family names carry their own double quotes into the sheet.
constexpr std::string_view kLabelFont = R"("Segoe UI", "Noto Sans", Arial, "DejaVu Sans", sans-serif)";

// Empty declarations mark the one rule whose body buildStyleSheet writes itself; a new rule left
// empty would receive the label font body as well.
struct SheetRule {
  std::string_view selector;
  std::string_view declarations;
};

// The rules of the export sheet in their order; the label font rule is assembled below.
constexpr std::array<SheetRule, 37> kSheetRules{{
    {".varno-bpmn-svg", "background: #ffffff;"},
    {".varno-bpmn-element rect, .varno-bpmn-element polygon, .varno-bpmn-element circle, "
     ".varno-bpmn-element ellipse, .varno-bpmn-element path",
     "vector-effect: non-scaling-stroke;"},
    {".varno-bpmn-activity > rect, .varno-bpmn-subprocess > rect, .varno-bpmn-document > polygon, "
     ".varno-bpmn-database .varno-bpmn-db-body, .varno-bpmn-database .varno-bpmn-db-top, "
     ".varno-bpmn-database .varno-bpmn-db-bottom",
     "fill: var(--kb-fill, #fff); stroke: var(--kb-stroke, #2f3a46); stroke-width: 1.2;"},
    {".varno-bpmn-pool > rect:first-child",
     "fill: var(--kb-fill, #fff); stroke: var(--kb-stroke, #2f3a46); stroke-width: 2;"},
    {".varno-bpmn-lane > rect:first-child",
     "fill: var(--kb-fill, #fff); stroke: var(--kb-stroke, #526070); stroke-width: 1.2;"},
    {".varno-bpmn-pool-label-band, .varno-bpmn-lane-label-band",
     "fill: var(--kb-fill, rgba(248,250,252,.96)); stroke: var(--kb-stroke, #526070); stroke-width: 1.1;"},
    {".varno-bpmn-event > circle",
     "fill: var(--kb-fill, #fff); stroke: var(--kb-stroke, #2f3a46); stroke-width: 1.2;"},
    {".varno-bpmn-type-endEvent > circle", "stroke-width: 3;"},
    {".varno-bpmn-event-inner", "fill: none; stroke-width: 1.1;"},
    {".varno-bpmn-gateway > polygon",
     "fill: var(--kb-fill, #fff); stroke: var(--kb-stroke, #2f3a46); stroke-width: 1.2;"},
    {".varno-bpmn-annotation-bracket", "fill: none; stroke: var(--kb-stroke, #2f3a46); stroke-width: 1.2;"},
    {".varno-bpmn-group-box", "fill: none; stroke: #64748b; stroke-width: 1.2; stroke-dasharray: 6 4;"},
    {".varno-bpmn-label, .varno-bpmn-flow-label, .varno-bpmn-pool-label, .varno-bpmn-pool-center-label, "
     ".varno-bpmn-lane-label",
     {}},
    {".varno-bpmn-label, .varno-bpmn-flow-label", "font-size: 12px;"},
    {".varno-bpmn-pool-label, .varno-bpmn-pool-center-label", "font-size: 12px; font-weight: 700;"},
    {".varno-bpmn-lane-label", "font-size: 12px; font-weight: 400;"},
    {".varno-bpmn-flow path",
     "fill: none; stroke: #4b5563; stroke-width: 1.35; stroke-linecap: round; stroke-linejoin: round; "
     "vector-effect: non-scaling-stroke;"},
    {".varno-bpmn-flow-messageFlow path", "stroke: #6b7280; stroke-dasharray: 5 4;"},
    {".varno-bpmn-flow-association path, .varno-bpmn-flow-dataInputAssociation path, "
     ".varno-bpmn-flow-dataOutputAssociation path",
     "stroke: #6b7280; stroke-dasharray: 3 4;"},
    {".varno-bpmn-default-flow-marker",
     "stroke: #4b5563; stroke-width: 1.5; stroke-linecap: round; vector-effect: non-scaling-stroke;"},
    {".varno-bpmn-sequence-marker", "fill: #4b5563; stroke: #4b5563; stroke-width: 1; stroke-linejoin: round;"},
    {".varno-bpmn-message-marker, .varno-bpmn-association-marker",
     "fill: none; stroke: #6b7280; stroke-width: 1.4; stroke-linecap: round; stroke-linejoin: round;"},
    {".varno-bpmn-message-start-marker", "fill: #ffffff; stroke: #6b7280; stroke-width: 1.3;"},
    {".varno-bpmn-gateway-icon, .varno-bpmn-gateway-icon-circle, .varno-bpmn-gateway-icon-circle-thin, "
     ".varno-bpmn-gateway-icon-polygon",
     "fill: none; stroke: #2f3a46; stroke-width: 2; stroke-linecap: round; stroke-linejoin: round;"},
    {".varno-bpmn-gateway-icon-circle-thin, .varno-bpmn-gateway-icon-polygon", "stroke-width: 1;"},
    {".varno-bpmn-type-inclusiveGateway .varno-bpmn-gateway-icon-circle", "stroke-width: 2.5;"},
    {".varno-bpmn-gateway-icon-fill", "fill: #2f3a46; stroke: #2f3a46; stroke-width: 1; stroke-linejoin: round;"},
    {".varno-bpmn-task-marker, .varno-bpmn-task-marker path, .varno-bpmn-task-marker circle, "
     ".varno-bpmn-task-marker rect",
     "fill: none; stroke: #2f3a46; stroke-width: 1.2; stroke-linecap: round; stroke-linejoin: round;"},
    {".varno-icon-stroke, .varno-icon-surface, .varno-icon-strong",
     "fill: none; stroke: currentColor; stroke-width: 1.5; stroke-linecap: round; stroke-linejoin: round; "
     "vector-effect: non-scaling-stroke;"},
    {".varno-icon-surface", "fill: #fff;"},
    {".varno-icon-fill", "fill: currentColor; stroke: currentColor; stroke-width: 1;"},
    {".varno-icon-strong", "stroke-width: 2.6;"},
    {".varno-bpmn-event-definition, .varno-bpmn-end-link-marker", "color: var(--kb-stroke, #2f3a46);"},
    {".varno-bpmn-event-definition.is-throw.varno-icon-event-message .varno-icon-stroke, "
     ".varno-bpmn-event-definition.is-throw.varno-icon-event-signal .varno-icon-stroke, "
     ".varno-bpmn-event-definition.is-throw.varno-icon-event-error .varno-icon-stroke",
     "fill: currentColor;"},
    {".varno-bpmn-logo-image", "opacity: .96;"},
    {".varno-bpmn-logo-box", "fill: #0f8f6f; stroke: #057857; stroke-width: 1;"},
    {".varno-bpmn-logo-text", "fill: #ffffff; font-size: 15px; font-weight: 800; letter-spacing: 0;"},
}};

// Writes one "selector { declarations }" line per rule in table order. The order matters because
// the later of two equally specific rules wins: .varno-icon-surface first gets "fill: none" from
// the shared icon rule and then "#fff" from its own.
std::string buildStyleSheet() {
  std::string sheet;
  for (const SheetRule& rule : kSheetRules) {
    sheet += rule.selector;
    sheet += " { ";
    if (rule.declarations.empty()) {
      sheet += "font-family: ";
      sheet += kLabelFont;
      sheet += "; letter-spacing: 0; fill: var(--kb-text, #111827); text-anchor: middle; dominant-baseline: middle;";
    } else {
      sheet += rule.declarations;
    }
    sheet += " }\n";
  }
  return sheet;
}

// The media type of a logo file by its extension, or the empty text when it is not an image.
std::string_view imageMediaType(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // Lower-casing lets ".PNG" match. The cast to unsigned char is needed because tolower is
  // undefined for negative values, which a plain char can hold.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return "image/png";
  if (ext == ".svg") return "image/svg+xml";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  if (ext == ".webp") return "image/webp";
  return {};
}

// Lets logoDataUri report and leave in one statement. A null error pointer means the caller does
// not want the message.
std::optional<std::string> fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return std::nullopt;
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
const std::string& exportStyleSheet() {
  static const std::string sheet = buildStyleSheet();
  return sheet;
}

// Places the mark from the bottom-right corner of the view: for a view of 1000 by 600 at the
// origin it starts at (832, 544), and the logo image ends at (982, 582). An empty logoHref selects
// the text mark.
SceneNode makeBrandMark(const Bounds& view, std::string_view logoHref) {
  const double x = view.x + view.width - kBrandInsetRight;
  const double y = view.y + view.height - kBrandInsetBottom;
  SceneNode link("a");
  link.addClass("varno-bpmn-export-brand");
  link.setAttribute("href", kBrandLinkUrl);
  // Older SVG readers know only xlink:href, newer ones prefer href, so both are written here and
  // on the image below.
  link.setAttribute("xlink:href", kBrandLinkUrl);
  link.setAttribute("target", "_blank");
  link.setAttribute("rel", "noopener noreferrer");
  if (!logoHref.empty()) {
    SceneNode image("image");
    image.addClass("varno-bpmn-logo-image");
    image.setNumber("x", x).setNumber("y", y).setNumber("width", kBrandWidth).setNumber("height", kBrandHeight);
    // The logo is fitted whole and undistorted into the box, so a square one is drawn 38 by 38 in
    // the middle.
    image.setAttribute("preserveAspectRatio", "xMidYMid meet");
    image.setAttribute("href", logoHref);
    image.setAttribute("xlink:href", logoHref);
    // This opacity and the paint of the text mark below repeat the logo rules of the style sheet;
    // change both places together.
    image.paint.opacity = 0.96;
    link.append(std::move(image));
    return link;
  }
  SceneNode box = makeRect({x, y, kTextBoxWidth, kTextBoxHeight}, kTextBoxRadius);
  box.addClass("varno-bpmn-logo-box");
  box.paint.fill = "#0f8f6f";
  box.paint.stroke = "#057857";
  box.paint.strokeWidth = 1;
  link.append(std::move(box));
  SceneNode text = makeText({x + 14, y + 21}, kBrandLinkText);
  text.addClass("varno-bpmn-logo-text");
  text.paint.fill = "#ffffff";
  text.paint.fontSize = 15;
  text.paint.fontWeight = 800;
  text.paint.letterSpacing = 0;
  link.append(std::move(text));
  return link;
}

// Works on a copy, so the editor's own scene stays as it is. Without a surface there is nothing to
// export, and the answer is none.
std::optional<SceneNode> buildExportScene(const SvgExportSource& source, std::string_view logoHref) {
  if (!source.surface) return std::nullopt;
  SceneNode copy = *source.surface;
  removeNodes(copy, [](const SceneNode& node) {
    return node.hasClass("varno-bpmn-tools") || node.hasClass("varno-bpmn-flow-hit");
  });
  // SVG paints in document order, so the appended mark lies over the drawing. It is placed by the
  // displayed view and therefore stays in the visible corner after panning or zooming.
  copy.append(makeBrandMark(source.displayViewBox, logoHref));
  const Bounds& view = source.displayViewBox;
  copy.setAttribute("viewBox", formatCoordinate(view.x) + " " + formatCoordinate(view.y) + " " +
                                   formatCoordinate(view.width) + " " + formatCoordinate(view.height));
  copy.setAttribute("xmlns", kSvgNamespace);
  // The brand mark uses xlink:href, and a namespace-aware parser, such as the one the PNG export
  // checks the root with, rejects a prefix that is not declared.
  copy.setAttribute("xmlns:xlink", kXlinkNamespace);
  // exportSide rounds to two decimals and then up to a whole number, so 1200.4 gives 1201.
  copy.setNumber("width", static_cast<double>(exportSide(source.baseViewBox.width)));
  copy.setNumber("height", static_cast<double>(exportSide(source.baseViewBox.height)));
  // The rules travel inside the text, because a file opened on its own has no page to take them
  // from.
  SceneNode style("style");
  style.text = exportStyleSheet();
  copy.children.insert(copy.children.begin(), std::move(style));
  return copy;
}

// Writes logoHref as given: a file path stays a reference here, while getStandaloneSVGString
// embeds the file's content.
std::string getSVGString(const SvgExportSource& source, std::string_view logoHref) {
  const std::optional<SceneNode> scene = buildExportScene(source, logoHref);
  if (!scene) return {};
  return serializeScene(*scene, {.presentationAttributes = true});
}

// Failures end in a number in the style of an HTTP status: 0 for a reference with another scheme,
// 404 for a missing path, 403 for one that exists but is not a regular file or is denied, 500 for
// other trouble opening or reading it.
std::optional<std::string> logoDataUri(std::string_view logoSrc, std::string_view baseDir, std::string* error) {
  if (logoSrc.starts_with("data:")) return std::string(logoSrc);
  std::string_view reference = logoSrc;
  if (reference.starts_with("file://")) reference.remove_prefix(7);
  // References with any other scheme, such as https, are turned down without a request; only local
  // files are read.
  if (reference.find("://") != std::string_view::npos) return fail(error, std::string(kLogoRequestFailedPrefix) + "0");
  std::filesystem::path path{std::string(reference)};
  // With an empty baseDir a relative path is resolved against the current directory of the
  // process.
  if (path.is_relative() && !baseDir.empty()) path = std::filesystem::path(std::string(baseDir)) / path;
  // The overloads taking an error code report a filesystem error as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    return fail(error, std::string(kLogoRequestFailedPrefix) + (std::filesystem::exists(path, ec) ? "403" : "404"));
  // Binary mode keeps the bytes exact on platforms that translate line endings.
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(error, std::string(kLogoRequestFailedPrefix) + (errno == EACCES ? "403" : "500"));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return fail(error, std::string(kLogoRequestFailedPrefix) + "500");
  const std::string data = std::move(bytes).str();
  const std::string_view mediaType = imageMediaType(path);
  // An empty file gets this far because streaming nothing marks only the output stream as failed,
  // and that one is not checked. An unknown extension is also refused only now, after the read.
  if (data.empty() || mediaType.empty()) return fail(error, std::string(kUnableToEncodeAssetMessage));
  return "data:" + std::string(mediaType) + ";base64," + base64Encode(data);
}

std::string getStandaloneSVGString(const SvgExportSource& source, std::string_view logoSrc, std::string_view baseDir) {
  // Checked before the logo, so that no file is read when there is nothing to draw it on.
  if (!source.surface) return {};
  if (logoSrc.empty()) return getSVGString(source, {});
  // A logo that cannot be read never fails the export: the text mark takes its place.
  const std::optional<std::string> data = logoDataUri(logoSrc, baseDir);
  // The view points into data, which must stay alive until getSVGString returns.
  return getSVGString(source, data ? std::string_view(*data) : std::string_view{});
}

// The record does not tell why the text is empty or the logo was replaced; without a surface svg
// is simply empty.
SaveSvgResult saveSVG(const SvgExportSource& source, std::string_view logoSrc, std::string_view baseDir) {
  return {.svg = getStandaloneSVGString(source, logoSrc, baseDir)};
}

// Packs three bytes into 24 bits and writes them as four 6-bit indexes into the alphabet: "Man" is
// 0x4D616E, giving 19, 22, 5 and 46, thus "TWFu".
std::string base64Encode(std::string_view bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of three, so 4 bytes reserve 8 characters, padding included.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the casts a byte above 127 could be negative as a char and would spill ones into its
    // neighbours' bits.
    const auto n = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                   static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes are left over. The missing ones count as zero bits, and "=" fills the group
    // up to four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace varno
