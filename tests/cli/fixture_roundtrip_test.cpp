// Every real BPMN file we have survives import and saving: it passes the pre-import checks, its
// saved form is stable from the first save on, what a saved file promises to keep is kept, and
// the save says everything the file said outside its diagram, inventing no element.

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/element_helpers.h"
#include "editor/model/import_checks.h"
#include "base/number_format.h"

namespace varno {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path fixtureFolder() { return fs::path(VARNO_SHARED_DIR) / "fixtures" / "miwg"; }

std::vector<fs::path> fixtureFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".bpmn") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The saved text of a text, after the checks a document passes before it is opened.
std::string resave(const std::string& text) {
  checkBeforeImport(text);
  return exportBpmn(readBpmn(text));
}

void expectSameBounds(const Bounds& written, const Bounds& read, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(roundCoordinate(written.x), read.x);
  EXPECT_EQ(roundCoordinate(written.y), read.y);
  EXPECT_EQ(roundCoordinate(written.width), read.width);
  EXPECT_EQ(roundCoordinate(written.height), read.height);
}

// A text with every CR LF pair and lone CR turned into one LF, as XML line-end handling reads it.
std::string withXmlLineEnds(std::string text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
      out += '\n';
    }
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// The references a lane may hold after reading: its own and those of every lane below it.
std::vector<std::string> refsAtAndBelow(const DiagramModel& model, const ElementRecord& lane) {
  std::vector<std::string> refs = lane.laneRefs;
  std::vector<std::string> pending{lane.id};
  while (!pending.empty()) {
    const std::string id = pending.back();
    pending.pop_back();
    for (const ElementRecord& e : model.elements) {
      if (e.category != Category::Lane || e.parentLaneId != id) continue;
      refs.insert(refs.end(), e.laneRefs.begin(), e.laneRefs.end());
      pending.push_back(e.id);
    }
  }
  return refs;
}

// What writing `before` and reading it back keeps, element by element and flow by flow.
void expectPromisesKept(const DiagramModel& before, const DiagramModel& after) {
  for (const ElementRecord& e : before.elements) {
    if (e.category == Category::Container) continue;  // one process and one collaboration are written
    SCOPED_TRACE("element " + e.id);
    const ElementRecord* back = after.element(e.id);
    ASSERT_NE(back, nullptr) << "lost from the saved file";
    EXPECT_EQ(back->type, e.type);
    // Line breaks are written as they are, so a carriage return may come back as XML reads it.
    const std::string name =
        e.category == Category::Annotation && e.name.empty() ? e.attrs.get("text") : e.name;
    EXPECT_EQ(withXmlLineEnds(back->name), withXmlLineEnds(name));
    if (!e.isDeclaration) expectSameBounds(e.bounds, back->bounds, "bounds");
    EXPECT_EQ(back->isDeclaration, e.isDeclaration);
    if (e.category == Category::Pool) {
      EXPECT_EQ(back->processRef, e.processRef);
    }
    if (e.category == Category::Pool || e.category == Category::Lane) {
      EXPECT_EQ(back->labelWidth.has_value(), e.labelWidth.has_value());
      if (e.labelWidth && back->labelWidth) {
        EXPECT_EQ(*back->labelWidth, roundCoordinate(effectiveLabelWidth(e)));
      }
    }
    if (e.category == Category::Lane) {
      const ElementRecord* parent = e.parentLaneId ? before.element(*e.parentLaneId) : nullptr;
      EXPECT_EQ(back->parentLaneId,
                parent && parent->category == Category::Lane ? e.parentLaneId : std::nullopt);
      const std::vector<std::string> allowed = refsAtAndBelow(before, e);
      for (const std::string& ref : e.laneRefs) EXPECT_TRUE(contains(back->laneRefs, ref)) << ref;
      for (const std::string& ref : back->laneRefs) EXPECT_TRUE(contains(allowed, ref)) << ref;
    }
    const ElementRecord* parent = e.parentSubprocessId ? before.element(*e.parentSubprocessId) : nullptr;
    if (parent && parent->category == Category::Subprocess) {
      EXPECT_EQ(back->parentSubprocessId, e.parentSubprocessId);
    } else {
      EXPECT_FALSE(back->parentSubprocessId.has_value());
    }
    const bool defaultWritten = e.category == Category::Activity || e.category == Category::Gateway ||
                                e.category == Category::Subprocess;
    const std::optional<std::string> expectedDefault =
        defaultWritten && e.defaultFlowId && !e.defaultFlowId->empty() ? e.defaultFlowId : std::nullopt;
    EXPECT_EQ(back->defaultFlowId, expectedDefault);
    EXPECT_EQ(back->eventDefinitions, e.eventDefinitions);  // with their time expressions and the like
    if (e.type == "dataObjectReference") {
      EXPECT_EQ(back->attrs.get("dataObjectRef"), e.attrs.get("dataObjectRef"));
    }
    if (e.type == "endEvent") {
      EXPECT_EQ(back->linkUrl.value_or(""), e.linkUrl.value_or(""));
    }
    if (e.type == "exclusiveGateway") {
      EXPECT_EQ(gatewayMarkerVisible(*back), gatewayMarkerVisible(e));
    }
  }

  for (const FlowRecord& flow : before.flows) {
    const bool dataAssociation = flow.type == "dataInputAssociation" || flow.type == "dataOutputAssociation";
    const ElementRecord* owner = dataAssociation ? before.element(flow.parentActivityRef) : nullptr;
    if (dataAssociation && (!owner || owner->category == Category::Annotation))
      continue;  // nowhere to write it
    SCOPED_TRACE("flow " + flow.id);
    const FlowRecord* back = after.flow(flow.id);
    ASSERT_NE(back, nullptr) << "lost from the saved file";
    EXPECT_EQ(back->type, flow.type);
    EXPECT_EQ(back->sourceRef, flow.sourceRef);
    EXPECT_EQ(back->targetRef, flow.targetRef);
    EXPECT_EQ(back->parentActivityRef, flow.parentActivityRef);
    if (!dataAssociation) {
      EXPECT_EQ(withXmlLineEnds(back->name), withXmlLineEnds(flow.name));
    }
    ASSERT_EQ(back->waypoints.size(), flow.waypoints.size());
    for (std::size_t i = 0; i < flow.waypoints.size(); ++i) {
      EXPECT_EQ(back->waypoints[i].x, roundCoordinate(flow.waypoints[i].x)) << "waypoint " << i;
      EXPECT_EQ(back->waypoints[i].y, roundCoordinate(flow.waypoints[i].y)) << "waypoint " << i;
    }
    ASSERT_EQ(back->labelBounds.has_value(), flow.labelBounds.has_value());
    if (flow.labelBounds) expectSameBounds(*flow.labelBounds, *back->labelBounds, "label");
  }
}

TEST(FixtureRoundTrip, EveryFixtureImportsAndSavesStably) {
  const fs::path folder = fixtureFolder();
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "no BPMN fixtures at " << folder << " (shared folder absent)";
  const std::vector<fs::path> files = fixtureFiles(folder);
  ASSERT_FALSE(files.empty()) << "no .bpmn file under " << folder;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string text = readFile(file);
    ASSERT_NO_THROW(checkBeforeImport(text));
    const DiagramModel original = readBpmn(text);
    ASSERT_FALSE(original.elements.empty());
    const std::string first = exportBpmn(original);
    std::string second, third;
    ASSERT_NO_THROW(second = resave(first));
    ASSERT_NO_THROW(third = resave(second));
    EXPECT_EQ(third, second) << "the saved form must be stable from the second save on";
    expectPromisesKept(original, readBpmn(first));
  }
}

// What a BPMN text says outside its diagram, counted as save-loss.py in the shared tools counts
// it: element local names; "element@attribute" pairs with a non-blank value, ids and namespace
// declarations aside; and the white-space-collapsed texts of elements without child elements,
// incoming and outgoing aside (they follow from the flows).
struct Meaning {
  std::map<std::string, int> elements, attributes, texts;
};

struct MeaningWalk {
  struct Open {
    std::string name;
    std::string text;
    bool hasChild = false;
  };
  Meaning meaning;
  std::vector<Open> open;
  int insideDiagram = 0;  // depth inside a BPMNDiagram, which is left out
};

// The local part of a name expat gives as "namespace local" (or "local" without a namespace).
std::string localName(const XML_Char* name) {
  const std::string full(name);
  return full.substr(full.rfind(' ') + 1);
}

bool isDerivedLink(const std::string& name) { return name == "incoming" || name == "outgoing"; }

std::string collapsedSpace(const std::string& text) {
  std::istringstream words(text);
  std::string out, word;
  while (words >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

void XMLCALL onMeaningStart(void* data, const XML_Char* name, const XML_Char** atts) {
  auto& walk = *static_cast<MeaningWalk*>(data);
  if (walk.insideDiagram > 0) {
    ++walk.insideDiagram;
    return;
  }
  if (!walk.open.empty()) walk.open.back().hasChild = true;
  const std::string element = localName(name);
  if (element == "BPMNDiagram") {
    walk.insideDiagram = 1;
    return;
  }
  ++walk.meaning.elements[element];
  for (const XML_Char** a = atts; a[0]; a += 2) {
    const std::string attribute = localName(a[0]);
    if (attribute != "id" && !collapsedSpace(a[1]).empty())
      ++walk.meaning.attributes[element + "@" + attribute];
  }
  walk.open.push_back({element, {}, false});
}

void XMLCALL onMeaningEnd(void* data, const XML_Char*) {
  auto& walk = *static_cast<MeaningWalk*>(data);
  if (walk.insideDiagram > 0) {
    --walk.insideDiagram;
    return;
  }
  const MeaningWalk::Open done = std::move(walk.open.back());
  walk.open.pop_back();
  const std::string text = collapsedSpace(done.text);
  if (!done.hasChild && !text.empty() && !isDerivedLink(done.name))
    ++walk.meaning.texts[done.name + "=" + text];
}

void XMLCALL onMeaningText(void* data, const XML_Char* s, int len) {
  auto& walk = *static_cast<MeaningWalk*>(data);
  if (walk.insideDiagram == 0 && !walk.open.empty() && !walk.open.back().hasChild)
    walk.open.back().text.append(s, static_cast<std::size_t>(len));
}

// Namespace declarations never reach the handlers in namespace-aware parsing.
Meaning meaningOf(const std::string& text) {
  MeaningWalk walk;
  XML_Parser parser = XML_ParserCreateNS(nullptr, ' ');
  XML_SetUserData(parser, &walk);
  XML_SetElementHandler(parser, onMeaningStart, onMeaningEnd);
  XML_SetCharacterDataHandler(parser, onMeaningText);
  const bool ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
  const std::string error = ok ? "" : XML_ErrorString(XML_GetErrorCode(parser));
  XML_ParserFree(parser);
  if (!ok) ADD_FAILURE() << "not well-formed XML: " << error;
  return walk.meaning;
}

// "kind xN" for every kind `from` holds more often than `to`, one per line after `heading`.
std::string surplus(const std::string& heading, const std::map<std::string, int>& from,
                    const std::map<std::string, int>& to, bool exceptAlwaysWritten = false) {
  std::string out;
  for (const auto& [kind, count] : from) {
    const auto other = to.find(kind);
    const int missing = count - (other == to.end() ? 0 : other->second);
    if (missing <= 0 || (exceptAlwaysWritten && (isDerivedLink(kind) || kind == "collaboration"))) continue;
    out += "\n  " + heading + " " + kind + " x" + std::to_string(missing);
  }
  return out;
}

// What `written` lost of what `original` said, and the element kinds it gained; empty when
// nothing. Written files always hold a collaboration and the incoming/outgoing of their flows.
std::string meaningChange(const std::string& original, const std::string& written) {
  const Meaning before = meaningOf(original), after = meaningOf(written);
  return surplus("lost element", before.elements, after.elements) +
         surplus("lost attribute", before.attributes, after.attributes) +
         surplus("lost text", before.texts, after.texts) +
         surplus("gained element", after.elements, before.elements, true);
}

TEST(FixtureRoundTrip, EveryFixtureSaveKeepsItsMeaningAndIsStable) {
  const fs::path folder = fixtureFolder();
  if (!fs::is_directory(folder))
    GTEST_SKIP() << "no BPMN fixtures at " << folder << " (shared folder absent)";
  const std::vector<fs::path> files = fixtureFiles(folder);
  ASSERT_FALSE(files.empty()) << "no .bpmn file under " << folder;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    const std::string text = readFile(file);
    std::string first, second, third;
    ASSERT_NO_THROW(first = resave(text));
    const std::string change = meaningChange(text, first);
    EXPECT_TRUE(change.empty()) << "the save must keep what the file says:" << change;
    ASSERT_NO_THROW(second = resave(first));
    ASSERT_NO_THROW(third = resave(second));
    EXPECT_EQ(second, first) << "a saved file must save unchanged";
    EXPECT_EQ(third, second) << "a saved file must save unchanged";
  }
}

}  // namespace
}  // namespace varno
