// The rename field and the link editor: their states and how closing them changes the model.
// The platform layer shows the fields these states describe and hands the typed text back.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/geometry/container_snap.h"
#include "editor/geometry/flow_labels.h"

namespace varno {

namespace {

// Opens and closes the editor's two inline fields and turns their text into model changes. Each
// open method first discards a field of its own kind that is still open, checks that the target
// exists and is in view in edit mode, and stores a small state; each close method clears that
// state before it touches the model. A rename is written to a flow record directly or, for an
// element, through modeling(). Link text runs through normalisedHttpUrl, which relies on the host,
// path and punycode helpers before it; text it refuses leaves the link editor open.
constexpr std::string_view kInvalidLinkMessage = "Use a valid HTTP or HTTPS URL.";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Changes A to Z alone, so the locale has no say and the bytes of a UTF-8 sequence pass through
// unchanged.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSlash(char c) { return c == '/' || c == '\\'; }

void appendPercent(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// Copies `part`, percent-encoding controls, blanks, bytes beyond ASCII and the listed characters.
std::string percentEncoded(std::string_view part, std::string_view alsoEncoded) {
  std::string out;
  for (const char c : part) {
    const auto byte = static_cast<unsigned char>(c);
    // A "%" is copied unless it is listed, and no caller lists it, so escapes already in the text
    // are not encoded twice: "a b%20c" becomes "a%20b%20c".
    if (byte <= 0x20 || byte >= 0x7f || alsoEncoded.find(c) != std::string_view::npos)
      appendPercent(out, byte);
    else
      out += c;
  }
  return out;
}

// The path with "." and ".." segments resolved; it always starts with "/".
std::string withoutDotSegments(std::string_view path) {
  // Expects a path that begins with a slash, since the scan starts behind that character without
  // looking at it. For "/a/b/../c" the segments a and b are stored, ".." takes b back, c follows,
  // and the result is "/a/c".
  std::vector<std::string> segments;
  std::size_t start = 1;  // past the leading slash
  bool trailingSlash = false;
  // The bound is inclusive so that a closing slash yields a last, empty segment: "/a/" stores "a"
  // and "", which join to "/a/" again.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == ".") {
      // A dot segment at the end stands for a directory, so its slash is kept: "/a/." becomes
      // "/a/", not "/a".
      trailingSlash = last;
    } else if (segment == "..") {
      // Going above the root is ignored: "/../a" gives "/a".
      if (!segments.empty()) segments.pop_back();
      trailingSlash = last;
    } else {
      segments.emplace_back(segment);
      trailingSlash = false;
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& segment : segments) out += "/" + segment;
  if (trailingSlash || out.empty()) out += "/";
  return out;
}

// ---- host names beyond ASCII, written as punycode labels ("xn--…")

char punycodeDigit(std::uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Computes the bias for the next number from the delta just written. The first delta of a label is
// divided by 700 instead of 2, as it is usually far larger than the later ones. For a first delta
// of 745 and 6 points, 745 / 700 is 1, 1 / 6 adds 0, the loop is skipped and the result is 36 /
// 39, which is 0.
std::uint32_t punycodeAdapt(std::uint32_t delta, std::uint32_t points, bool first) {
  delta = first ? delta / 700 : delta / 2;
  delta += delta / points;
  std::uint32_t k = 0;
  while (delta > ((36 - 1) * 26) / 2) {
    delta /= 36 - 1;
    k += 36;
  }
  return k + (36 * delta) / (delta + 38);
}

// One label in its punycode form (RFC 3492), lower case.
std::string punycodeLabel(std::u32string_view label) {
  std::string out;
  for (const char32_t cp : label)
    if (cp < 0x80) out += lowerAscii(static_cast<char>(cp));
  const std::uint32_t basic = static_cast<std::uint32_t>(out.size());
  if (basic > 0) out += '-';
  std::uint32_t n = 128;
  std::uint32_t delta = 0;
  std::uint32_t bias = 72;
  std::uint32_t handled = basic;
  while (handled < label.size()) {
    // Each round takes the smallest code point not yet written, so characters go out in rising
    // order whatever their place in the label. One is left whenever the loop runs, because handled
    // is still below the label's size.
    std::uint32_t m = UINT32_MAX;
    for (const char32_t cp : label)
      if (cp >= n && cp < m) m = cp;
    // Steps over the insert positions of the code points between n and m. For "bücher", basic is 5
    // and ü is 252, so delta is (252 - 128) * 6 = 744, and the b before the ü raises it to 745.
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t cp : label) {
      if (cp < n) ++delta;
      if (cp != n) continue;
      // Writes delta as digits of varying base, lowest first. For 745 with bias 72 the thresholds
      // are 1, 1 and 26, the digits are 10, 21 and 0, written "kva", and the label becomes
      // "xn--bcher-kva".
      std::uint32_t q = delta;
      for (std::uint32_t k = 36;; k += 36) {
        const std::uint32_t t = k <= bias ? 1 : (k >= bias + 26 ? 26 : k - bias);
        if (q < t) break;
        out += punycodeDigit(t + (q - t) % (36 - t));
        q = (q - t) / (36 - t);
      }
      out += punycodeDigit(q);
      bias = punycodeAdapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return "xn--" + out;
}

// The host in its stored form: ASCII lower case, labels beyond ASCII in punycode; none for a
// host that cannot name a server.
std::optional<std::string> normalisedHost(std::string_view host) {
  if (host.empty()) return std::nullopt;
  if (host.front() == '[') {
    if (host.back() != ']' || host.size() < 3) return std::nullopt;
    std::string out;
    for (const char c : host.substr(1, host.size() - 2)) {
      if (!(isDigit(c) || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'f') || c == ':' || c == '.'))
        return std::nullopt;
      out += lowerAscii(c);
    }
    return "[" + out + "]";
  }
  static constexpr std::string_view kForbidden = " \"#%/:<>?@[\\]^`{|}";
  std::string out;
  std::size_t start = 0;
  while (start <= host.size()) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    const std::string_view label = host.substr(start, end - start);
    if (!is_valid_utf8(label)) return std::nullopt;
    const std::u32string points = decode_utf8(label);
    bool ascii = true;
    for (const char32_t cp : points) {
      // The test for cp below 0x80 must come before the cast, which could cut a larger code point
      // down to a listed character. "%" is listed, so a host with percent escapes is refused, not
      // decoded.
      if (cp < 0x21 || cp == 0x7f || (cp < 0x80 && kForbidden.find(static_cast<char>(cp)) != std::string_view::npos))
        return std::nullopt;
      if (cp >= 0x80) ascii = false;
    }
    if (!out.empty() || start > 0) out += '.';
    if (ascii) {
      for (const char c : label) out += lowerAscii(c);
    } else {
      out += punycodeLabel(points);
    }
    start = end + 1;
  }
  // Only dots is no host at all.
  if (out.find_first_not_of('.') == std::string::npos) return std::nullopt;
  return out;
}

// The absolute http or https address the text names, normalised: scheme and host in lower
// case, the default port dropped, an empty path written "/", dot segments resolved, blanks and
// characters beyond ASCII percent-encoded. None for relative text (this editor has no address
// of its own to resolve it against), any other scheme, a missing host, user information or a
// bad port.
std::optional<std::string> normalisedHttpUrl(std::string_view input) {
  std::string text;
  for (const char c : input)
    if (c != '\t' && c != '\n' && c != '\r') text += c;
  // The scheme: a letter, then letters, digits, "+", "-" or ".", up to the first ":".
  std::size_t colon = 0;
  if (text.empty() || !isAlpha(text[0])) return std::nullopt;
  while (colon < text.size() &&
         (isAlpha(text[colon]) || isDigit(text[colon]) || text[colon] == '+' || text[colon] == '-' ||
          text[colon] == '.'))
    ++colon;
  if (colon >= text.size() || text[colon] != ':') return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) scheme += lowerAscii(text[i]);
  if (scheme != "http" && scheme != "https") return std::nullopt;

  std::size_t pos = colon + 1;
  while (pos < text.size() && isSlash(text[pos])) ++pos;
  std::size_t authorityEnd = pos;
  while (authorityEnd < text.size() && !isSlash(text[authorityEnd]) && text[authorityEnd] != '?' &&
         text[authorityEnd] != '#')
    ++authorityEnd;
  const std::string_view authority = std::string_view(text).substr(pos, authorityEnd - pos);
  if (authority.find('@') != std::string_view::npos) return std::nullopt;

  std::string_view hostPart = authority;
  std::string_view portPart;
  // A bracketed host has colons of its own, so a colon starts the port only behind the closing
  // bracket: "[::1]:8080" splits into "[::1]" and "8080", while "[::1]" has no port.
  const std::size_t closeBracket = authority.rfind(']');
  const std::size_t portColon = authority.rfind(':');
  if (portColon != std::string_view::npos && (closeBracket == std::string_view::npos || portColon > closeBracket)) {
    hostPart = authority.substr(0, portColon);
    portPart = authority.substr(portColon + 1);
  }
  const std::optional<std::string> host = normalisedHost(hostPart);
  if (!host) return std::nullopt;
  std::string port;
  if (!portPart.empty()) {
    std::uint32_t value = 0;
    for (const char c : portPart) {
      if (!isDigit(c)) return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Tested after each digit, so value is at most 65535 before the next multiplication and
      // cannot overflow, however many digits are typed.
      if (value > 65535) return std::nullopt;
    }
    const std::uint32_t standard = scheme == "http" ? 80 : 443;
    if (value != standard) port = ":" + std::to_string(value);
  }

  const std::string_view rest = std::string_view(text).substr(authorityEnd);
  const std::size_t hash = rest.find('#');
  // The fragment is cut off first, as a "?" behind the "#" belongs to the fragment and starts no
  // query.
  const std::string_view beforeFragment = rest.substr(0, hash);
  const std::size_t question = beforeFragment.find('?');
  std::string path(beforeFragment.substr(0, question));
  // The authority ended at a slash, "?", "#" or the end of the text, so path is empty or starts
  // with a slash of either kind. After this step and the next it starts with "/", as
  // withoutDotSegments needs.
  std::replace(path.begin(), path.end(), '\\', '/');
  // push_back, not assignment: GCC 12 at -O3 reports a false overlap for `path = "/"`.
  if (path.empty()) path.push_back('/');

  // Appended piece by piece: GCC 12 at -O3 reports a false overlap for `"?" + text` here.
  std::string out = scheme;
  out.append("://").append(*host).append(port).append(withoutDotSegments(percentEncoded(path, "\"<>`{}")));
  if (question != std::string_view::npos)
    out.append("?").append(percentEncoded(beforeFragment.substr(question + 1), "\"#<>'"));
  if (hash != std::string_view::npos) out.append("#").append(percentEncoded(rest.substr(hash + 1), "\"<>`"));
  return out;
}

}  // namespace

// ---- rename field

std::optional<RenameEditorState> BpmnEditor::openRenameEditor(std::string_view id, std::optional<Point> pointer) {
  closeRenameEditor(false);
  if (!isEditMode() || id.empty() || !model_) return std::nullopt;
  const ElementRecord* element = model_->element(id);
  const FlowRecord* flow = element ? nullptr : model_->flow(id);
  // Only what the view shows can be renamed.
  if ((!element && !flow) || !isInView(id)) return std::nullopt;

  Point anchor{canvasRect_.width / 2, canvasRect_.height / 2};
  if (pointer) {
    anchor = *pointer;
  } else if (const std::optional<Point> point = clientPointForTarget(id)) {
    anchor = *point;
  }
  renameEditor_ = RenameEditorState{std::string(id), flow != nullptr, anchor};
  EventPayload payload{{"id", std::string(id)}};
  if (flow) {
    payload.set("flow", flow);
  } else {
    payload.set("element", element);
  }
  eventBus_.fire("rename.start", payload);
  notifyDrawingChanged();
  // Reads the member again, so the result is empty if a listener of rename.start has closed the
  // field by now.
  return renameEditor_;
}

// Changes the model only when apply is set and the trimmed text differs from the present name, so
// an unchanged name adds no undo step. Blank text counts as a name and clears the old one. The
// text must not point into renameTyped_, which is reset before the text is read.
void BpmnEditor::closeRenameEditor(bool apply, std::string_view text) {
  if (!renameEditor_) return;
  // Forgotten first: the focus loss that removing the field causes then finds nothing to close.
  const RenameEditorState closing = *renameEditor_;
  renameEditor_.reset();
  renameTyped_.reset();
  const std::string name = trimmed(text);
  if (apply && model_) {
    if (closing.isFlow) {
      FlowRecord* flow = model_->flow(closing.id);
      if (flow && flow->name != name) {
        captureHistory("connection.rename");
        // Looked up again so that the write goes to the record the model holds after the capture.
        flow = model_->flow(closing.id);
        flow->name = name;
        // The name is held both in the field and among the attributes, and the two must change
        // together.
        flow->attrs.set("name", name);
        model_->selectedId = closing.id;
        model_->selectedIds.clear();
        ElementProperties properties;
        properties.name = name;
        rerender("connection.properties.changed",
                 {{"flow", static_cast<const FlowRecord*>(flow)}, {"properties", properties}});
      }
    } else {
      const ElementRecord* element = model_->element(closing.id);
      if (element && element->name != name) {
        ElementProperties properties;
        properties.name = name;
        const ElementRecord* renamed = modeling().updateProperties(closing.id, properties);
        eventBus_.fire("element.renamed", {{"element", renamed}, {"name", name}});
      }
    }
  }
  notifyDrawingChanged();
}

// Text that arrives after the field has closed is dropped, so renameTyped_ holds a value only
// while a rename is open. closeLevelOverlays reads it to apply what was typed.
void BpmnEditor::noteRenameText(std::string_view text) {
  if (renameEditor_) renameTyped_ = std::string(text);
}

std::optional<Point> BpmnEditor::clientPointForTarget(std::string_view id) const {
  if (!surface_ || !model_) return std::nullopt;
  std::optional<Point> diagramPoint;
  if (const FlowRecord* flow = model_->flow(id)) {
    if (!flow->waypoints.empty()) diagramPoint = flowMiddlePoint(*flow);
  } else if (const ElementRecord* element = model_->element(id)) {
    // The point lies half the box in from its top left corner, but at most 120 across and 42 down.
    // A box of 600 by 300 at (100, 50) gives (220, 92); one of 100 by 80 gives (150, 90). A box
    // without any size gives no point.
    const Bounds drawn = containerVisualBounds(*model_, *element);
    if (drawn.width > 0 || drawn.height > 0)
      diagramPoint = Point{drawn.x + std::min(drawn.width / 2, 120.0), drawn.y + std::min(drawn.height / 2, 42.0)};
  }
  if (!diagramPoint) return std::nullopt;
  const Bounds screen = clientRectForSvgBounds({diagramPoint->x, diagramPoint->y, 0, 0});
  return Point{screen.x, screen.y};
}

// ---- link editor

bool BpmnEditor::openLinkEditor(std::string_view id) {
  closeLinkEditor(false);
  if (!isEditMode() || !surface_ || !model_) return false;
  const ElementRecord* element = model_->element(id);
  if (!element || element->type != "endEvent" || !isInView(element->id)) return false;
  linkEditor_ = LinkEditorState{element->id};
  notifyDrawingChanged();
  return true;
}

// Refused text returns the message before the reset, so the editor stays open and the link is
// unchanged. Blank text skips the check and hands an empty url to linkEndEvent. Without apply the
// text is not read.
LinkEditorClose BpmnEditor::closeLinkEditor(bool apply, std::string_view text) {
  if (!linkEditor_) return {};
  const std::string id = linkEditor_->id;
  std::string url;
  if (apply) {
    url = trimmed(text);
    if (!url.empty()) {
      const std::optional<std::string> normalised = normalisedHttpUrl(url);
      if (!normalised) return {false, std::string(kInvalidLinkMessage)};
      url = *normalised;
    }
  }
  linkEditor_.reset();
  if (apply && model_) modeling().linkEndEvent(id, url);
  notifyDrawingChanged();
  return {true, {}};
}

}  // namespace varno
