// Which of a file's diagrams is the main one, and that reading, editing and saving keep that
// choice and every shape in the diagram it came from.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "editor/model/bpmn_reader.h"
#include "editor/model/bpmn_writer.h"
#include "editor/model/diagram_planes.h"
#include "editor/model/removal.h"

namespace varno {
namespace {

// A process of the generated document: `tasks` tasks joined by sequence flows, then, when
// `calls` is given, a call activity calling it (written as given, white space included).
struct ProcessSpec {
  std::string id;
  int tasks = 1;
  std::string calls;
};

// The nodes of a process, in order.
std::vector<std::string> nodesOf(const ProcessSpec& process) {
  std::vector<std::string> nodes;
  for (int t = 1; t <= process.tasks; ++t) nodes.push_back(process.id + "_task" + std::to_string(t));
  if (!process.calls.empty()) nodes.push_back(process.id + "_call");
  return nodes;
}

std::string flowId(const ProcessSpec& process, std::size_t n) {
  return process.id + "_flow" + std::to_string(n);
}

// A document of the processes and, with `collaboration`, a collaboration "Collab" whose only pool
// stands for the last process. Its diagrams draw, in order, the elements named in `diagrams`
// (a process or "Collab"; an empty name is a diagram without a plane); diagram n (from 1) has
// the plane "Plane_n".
std::string document(const std::vector<ProcessSpec>& processes, const std::vector<std::string>& diagrams,
                     bool collaboration = false) {
  std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Defs" targetNamespace="urn:test">
)";
  if (collaboration)
    text += "  <bpmn:collaboration id=\"Collab\"><bpmn:participant id=\"Pool\" processRef=\"" +
            processes.back().id + "\"/></bpmn:collaboration>\n";
  for (const ProcessSpec& process : processes) {
    text += "  <bpmn:process id=\"" + process.id + "\">\n";
    const std::vector<std::string> nodes = nodesOf(process);
    for (const std::string& node : nodes) {
      if (node.ends_with("_call")) {
        text += "    <bpmn:callActivity id=\"" + node + "\" calledElement=\"" + process.calls + "\"/>\n";
      } else {
        text += "    <bpmn:task id=\"" + node + "\"/>\n";
      }
    }
    for (std::size_t n = 1; n < nodes.size(); ++n)
      text += "    <bpmn:sequenceFlow id=\"" + flowId(process, n) + "\" sourceRef=\"" + nodes[n - 1] +
              "\" targetRef=\"" + nodes[n] + "\"/>\n";
    text += "  </bpmn:process>\n";
  }
  for (std::size_t d = 0; d < diagrams.size(); ++d) {
    const std::string number = std::to_string(d + 1);
    if (diagrams[d].empty()) {
      text += "  <bpmndi:BPMNDiagram id=\"D" + number + "\"/>\n";
      continue;
    }
    text += "  <bpmndi:BPMNDiagram id=\"D" + number + "\"><bpmndi:BPMNPlane id=\"Plane_" + number +
            "\" bpmnElement=\"" + diagrams[d] + "\">\n";
    const std::string drawnProcess = diagrams[d] == "Collab" ? processes.back().id : diagrams[d];
    if (diagrams[d] == "Collab")
      text +=
          R"(    <bpmndi:BPMNShape id="Pool_s" bpmnElement="Pool" isHorizontal="true"><dc:Bounds x="40" y="40" width="1000" height="200"/></bpmndi:BPMNShape>
)";
    for (const ProcessSpec& process : processes) {
      if (process.id != drawnProcess) continue;
      const std::vector<std::string> nodes = nodesOf(process);
      for (std::size_t n = 0; n < nodes.size(); ++n)
        text += "    <bpmndi:BPMNShape id=\"" + nodes[n] + "_s\" bpmnElement=\"" + nodes[n] +
                "\"><dc:Bounds x=\"" + std::to_string(100 + 150 * n) +
                "\" y=\"100\" width=\"100\" height=\"80\"/></bpmndi:BPMNShape>\n";
      for (std::size_t n = 1; n < nodes.size(); ++n)
        text += "    <bpmndi:BPMNEdge id=\"" + flowId(process, n) + "_e\" bpmnElement=\"" +
                flowId(process, n) + "\"><di:waypoint x=\"" + std::to_string(50 + 150 * n) +
                "\" y=\"140\"/><di:waypoint x=\"" + std::to_string(100 + 150 * n) +
                "\" y=\"140\"/></bpmndi:BPMNEdge>\n";
    }
    text += "  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>\n";
  }
  text += "</bpmn:definitions>\n";
  return text;
}

// The BPMNDiagram blocks of a written document, in order.
std::vector<std::string> diagramBlocks(const std::string& xml) {
  std::vector<std::string> blocks;
  const std::string endTag = "</bpmndi:BPMNDiagram>";
  for (std::size_t at = xml.find("<bpmndi:BPMNDiagram"); at != std::string::npos;
       at = xml.find("<bpmndi:BPMNDiagram", at + 1)) {
    const std::size_t close = xml.find('>', at);
    const std::size_t end = xml[close - 1] == '/' ? close + 1 : xml.find(endTag, at) + endTag.size();
    blocks.push_back(xml.substr(at, end - at));
  }
  return blocks;
}

// The index of the only diagram block holding a shape or edge of the element or flow, or -1 when
// none or several do.
int blockDrawing(const std::vector<std::string>& blocks, const std::string& id) {
  int found = -1;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (std::string_view tag : {"<bpmndi:BPMNShape ", "<bpmndi:BPMNEdge "}) {
      for (std::size_t at = blocks[b].find(tag); at != std::string::npos; at = blocks[b].find(tag, at + 1)) {
        const std::size_t close = blocks[b].find('>', at);
        if (blocks[b].substr(at, close - at).find("bpmnElement=\"" + id + "\"") == std::string::npos)
          continue;
        if (found != -1) return -1;
        found = static_cast<int>(b);
      }
    }
  }
  return found;
}

struct MainCase {
  const char* reason;
  std::vector<ProcessSpec> processes;
  std::vector<std::string> diagrams;
  bool collaboration;
  const char* main;
};

const std::vector<MainCase>& mainCases() {
  static const std::vector<MainCase> cases = {
      {"the collaboration's diagram, though a called process is drawn first",
       {{"Called", 2, ""}, {"Main", 1, "Called"}},
       {"Called", "Collab"},
       true,
       "Plane_2"},
      {"without a collaboration: the first process no call activity calls",
       {{"Called", 2, ""}, {"Main", 1, "Called"}},
       {"Called", "Main"},
       false,
       "Plane_2"},
      {"the called element is compared without the white space around it",
       {{"Called", 2, ""}, {"Main", 1, " Called\n"}},
       {"Called", "Main"},
       false,
       "Plane_2"},
      {"two processes nobody calls: the first drawn",
       {{"First", 1, ""}, {"Second", 3, ""}},
       {"Second", "First"},
       false,
       "Plane_1"},
      {"every process is called: the diagram drawing the most shapes",
       {{"A", 1, "B"}, {"B", 3, "A"}},
       {"A", "B"},
       false,
       "Plane_2"},
      {"every process is called, as many shapes on each: the first",
       {{"A", 2, "B"}, {"B", 2, "A"}},
       {"A", "B"},
       false,
       "Plane_1"},
      {"a diagram without a plane is never the main one",
       {{"Called", 2, ""}, {"Main", 1, "Called"}},
       {"", "Called", "Main"},
       false,
       "Plane_3"},
      {"a lone diagram of a called process",
       {{"Called", 2, ""}, {"Main", 1, "Called"}},
       {"Called"},
       false,
       "Plane_1"},
  };
  return cases;
}

// The records each diagram of the case draws, by the index of its diagram block.
std::vector<std::pair<std::string, int>> drawnRecords(const MainCase& c) {
  std::vector<std::pair<std::string, int>> drawn;
  for (std::size_t d = 0; d < c.diagrams.size(); ++d) {
    const std::string process = c.diagrams[d] == "Collab" ? c.processes.back().id : c.diagrams[d];
    for (const ProcessSpec& p : c.processes) {
      if (p.id != process) continue;
      const std::vector<std::string> nodes = nodesOf(p);
      for (std::size_t n = 0; n < nodes.size(); ++n) {
        drawn.emplace_back(nodes[n], static_cast<int>(d));
        if (n > 0) drawn.emplace_back(flowId(p, n), static_cast<int>(d));
      }
    }
  }
  return drawn;
}

TEST(DiagramChoice, TheMainDiagramFollowsTheCollaborationThenTheUncalledProcessThenTheMostShapes) {
  for (const MainCase& c : mainCases()) {
    SCOPED_TRACE(c.reason);
    const DiagramModel model = readBpmnDocument(document(c.processes, c.diagrams, c.collaboration));
    EXPECT_EQ(PlaneLookup(model).mainPlane(), c.main);
    EXPECT_EQ(PlaneLookup(model).planeInView(""), c.main);
  }
}

TEST(DiagramChoice, SavingWritesEveryShapeAndEdgeIntoTheDiagramItCameFromAndKeepsTheChoice) {
  for (const MainCase& c : mainCases()) {
    SCOPED_TRACE(c.reason);
    const DiagramModel model = readBpmnDocument(document(c.processes, c.diagrams, c.collaboration));
    const std::string written = writeBpmn(model);
    const std::vector<std::string> blocks = diagramBlocks(written);
    ASSERT_EQ(blocks.size(), c.diagrams.size()) << written;
    for (const auto& [id, block] : drawnRecords(c)) EXPECT_EQ(blockDrawing(blocks, id), block) << id;

    const DiagramModel again = readBpmnDocument(written);
    // A lone diagram is written with the writer's own ids.
    EXPECT_EQ(PlaneLookup(again).mainPlane(),
              c.diagrams.size() == 1 ? "BPMNPlane_Varno" : std::string(c.main));
    EXPECT_EQ(writeBpmn(again), written);
  }
}

TEST(DiagramChoice, TheMainDiagramStaysWhenNothingCallsTheOtherProcessAnyMore) {
  // Once read, the called process's shapes name their diagram: removing the only call, or
  // changing what it calls, leaves the main diagram where it was.
  const std::string text = document({{"Called", 2, ""}, {"Main", 1, "Called"}}, {"Called", "Main"});
  const auto expectUnchanged = [](const DiagramModel& model) {
    const PlaneLookup planes(model);
    EXPECT_EQ(planes.mainPlane(), "Plane_2");
    EXPECT_EQ(planes.planeOf(*model.element("Called_task1")), "Plane_1");
    EXPECT_EQ(planes.planeOf(*model.element("Main_task1")), "Plane_2");
    const std::vector<std::string> blocks = diagramBlocks(writeBpmn(model));
    EXPECT_EQ(blockDrawing(blocks, "Called_task2"), 0);
    EXPECT_EQ(blockDrawing(blocks, "Main_task1"), 1);
  };
  DiagramModel removed = readBpmnDocument(text);
  ASSERT_TRUE(removeElement(removed, "Main_call"));
  expectUnchanged(removed);
  DiagramModel retargeted = readBpmnDocument(text);
  retargeted.element("Main_call")->attrs.set("calledElement", "Elsewhere");
  expectUnchanged(retargeted);
}

TEST(DiagramChoice, TheTopLevelShowsTheViewedPlaneWhenItNamesOne) {
  DiagramModel model =
      readBpmnDocument(document({{"Called", 2, ""}, {"Main", 1, "Called"}}, {"Called", "Main"}));
  struct Case {
    const char* viewed;
    const char* shown;
  };
  for (const Case& c : {Case{"", "Plane_2"}, Case{"Plane_1", "Plane_1"}, Case{"Plane_2", "Plane_2"},
                        Case{"No_such_plane", "Plane_2"}}) {
    SCOPED_TRACE(c.viewed);
    model.viewedPlane = c.viewed;
    const PlaneLookup planes(model);
    EXPECT_EQ(planes.planeInView(""), c.shown);
    EXPECT_EQ(planes.mainPlane(), "Plane_2");
    // A drilled view shows what the element drilled into shows, whichever diagram is viewed.
    EXPECT_EQ(planes.planeInView("Main_call"), "Plane_1");
    EXPECT_EQ(planes.planeInView("Main_task1"), "Plane_2");
  }
}

}  // namespace
}  // namespace varno
