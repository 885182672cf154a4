// Every real BPMN file we have keeps its diagram part through a save: every diagram, plane,
// shape, edge and label with all the attributes and children the file gave it (bounds and
// waypoints to the writer's rounding), and the saved form saves again unchanged.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/import_checks.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDiNamespace = "http://www.omg.org/spec/BPMN/20100524/DI";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// An element of the diagram part as expat gives it: names as "namespace local".
struct Node {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::vector<std::unique_ptr<Node>> children;
  Node* parent = nullptr;
};

std::string localOf(const std::string& name) { return name.substr(name.rfind(' ') + 1); }
std::string namespaceOf(const std::string& name) {
  const std::size_t space = name.rfind(' ');
  return space == std::string::npos ? std::string() : name.substr(0, space);
}

struct Walk {
  Node root;
  Node* at = &root;
};

void XMLCALL onStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& walk = *static_cast<Walk*>(data);
  auto node = std::make_unique<Node>();
  node->name = name;
  node->parent = walk.at;
  for (const XML_Char** a = atts; a[0]; a += 2) node->attrs[a[0]] = a[1];
  Node* raw = node.get();
  walk.at->children.push_back(std::move(node));
  walk.at = raw;
}

void XMLCALL onEnd(void* data, const XML_Char*) {
  auto& walk = *static_cast<Walk*>(data);
  walk.at = walk.at->parent;
}

std::unique_ptr<Walk> parse(const std::string& text) {
  auto walk = std::make_unique<Walk>();
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  XML_SetUserData(parser, walk.get());
  XML_SetElementHandler(parser, onStart, onEnd);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  if (!ok) ADD_FAILURE() << "not well-formed XML";
  return walk;
}

// A reference with its prefix taken off (the files name their own ids either way).
std::string plainRef(const std::string& value) { return value.substr(value.rfind(':') + 1); }

bool isNumberAttribute(const Node& node, const std::string& attr) {
  const std::string local = localOf(node.name);
  return (local == "Bounds" || local == "waypoint") &&
         (attr == "x" || attr == "y" || attr == "width" || attr == "height");
}

// The element with its attributes and children, as one comparable text: numbers of bounds and
// waypoints rounded as the writer rounds them, references without prefixes, ids left out where
// the writer makes its own.
std::string canonical(const Node& node, bool withId) {
  std::string out = "<" + node.name;
  for (const auto& [name, value] : node.attrs) {
    if (name == "id" && !withId) continue;
    std::string shown = value;
    if (isNumberAttribute(node, name)) {
      std::ostringstream number;
      number << std::round(std::stod(value) * 100) / 100;
      shown = number.str();
    } else if (name == "bpmnElement" || name == "sourceElement" || name == "targetElement" ||
               name == "http://www.w3.org/2001/XMLSchema-instance type") {
      // References, and type names whose prefix the save may spell differently for the same
      // namespace.
      shown = plainRef(value);
    }
    out += " " + name + "=\"" + shown + "\"";
  }
  out += ">";
  for (const auto& child : node.children) out += canonical(*child, true);
  return out + "</>";
}

// The DI elements of a document by kind and identity: diagrams and planes by position, shapes
// and edges by their id (or what they draw when they have none), label styles by id.
std::map<std::string, std::string> diagramPart(const Node& root) {
  std::map<std::string, std::string> part;
  int diagrams = 0;
  std::vector<const Node*> pending;
  for (const auto& child : root.children) pending.push_back(child.get());
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    for (const auto& child : node->children) pending.push_back(child.get());
    if (namespaceOf(node->name) != kDiNamespace) continue;
    const std::string local = localOf(node->name);
    if (local == "BPMNDiagram") {
      // Without the plane, which is compared apart; a lone diagram takes the writer's ids.
      std::string attrs;
      for (const auto& [name, value] : node->attrs)
        if (name != "id") attrs += " " + name + "=" + value;
      std::string others;
      for (const auto& child : node->children)
        if (localOf(child->name) != "BPMNPlane") others += canonical(*child, true);
      part["diagram " + std::to_string(diagrams++)] = attrs + others;
    } else if (local == "BPMNPlane") {
      std::string attrs;
      for (const auto& [name, value] : node->attrs)
        if (name != "id") attrs += " " + name + "=" + (name == "bpmnElement" ? plainRef(value) : value);
      std::multiset<std::string> others;
      for (const auto& child : node->children) {
        const std::string kind = localOf(child->name);
        if (kind != "BPMNShape" && kind != "BPMNEdge") others.insert(canonical(*child, true));
      }
      std::string joined;
      for (const std::string& other : others) joined += other;
      part["plane of " + plainRef(node->attrs.count("bpmnElement") ? node->attrs.at("bpmnElement") : "")] =
          attrs + joined;
    } else if (local == "BPMNShape" || local == "BPMNEdge") {
      const auto id = node->attrs.find("id");
      const auto drawn = node->attrs.find("bpmnElement");
      const std::string key =
          id != node->attrs.end() ? id->second : (drawn != node->attrs.end() ? plainRef(drawn->second) + "_di" : "?");
      part[local + " " + key] = canonical(*node, true);
    } else if (local == "BPMNLabelStyle") {
      const auto id = node->attrs.find("id");
      part["style " + (id != node->attrs.end() ? id->second : std::string("?"))] = canonical(*node, true);
    }
  }
  return part;
}

// Pools and lanes are written with their orientation even where the file left it to the default.
std::string withDefaultOrientation(std::string written, const std::string& original) {
  const std::string attr = " isHorizontal=\"true\"";
  if (original.find(" isHorizontal=") == std::string::npos) {
    if (const std::size_t at = written.find(attr); at != std::string::npos) written.erase(at, attr.size());
  }
  return written;
}

// An edge the file drew without waypoints gets a route of the editor's own: its layout, not a
// change to what the file drew.
std::string withoutWaypoints(std::string written, const std::string& original) {
  const std::string start = "<http://www.omg.org/spec/DD/20100524/DI waypoint ";
  if (original.find(start) != std::string::npos) return written;
  for (std::size_t at = written.find(start); at != std::string::npos; at = written.find(start, at))
    written.erase(at, written.find("</>", at) + 3 - at);
  return written;
}

std::string resave(const std::string& text) {
  checkBeforeImport(text);
  return exportBpmn(readBpmn(text));
}

TEST(FixtureDiagram, EveryFixtureSaveKeepsItsDiagramPart) {
  const fs::path folder = fs::path(VARNO_SHARED_DIR) / "fixtures" / "miwg";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no BPMN fixtures at " << folder << " (shared folder absent)";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bpmn") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string text = readFile(file);
    std::string first;
    ASSERT_NO_THROW(first = resave(text));
    const auto before = diagramPart(parse(text)->root);
    const auto after = diagramPart(parse(first)->root);
    for (const auto& [key, original] : before) {
      SCOPED_TRACE(key);
      const auto written = after.find(key);
      ASSERT_NE(written, after.end()) << "lost from the saved file";
      EXPECT_EQ(withoutWaypoints(withDefaultOrientation(written->second, original), original), original);
    }
    EXPECT_EQ(resave(first), first) << "a saved file must save unchanged";
  }
}

}  // namespace
}  // namespace varno
