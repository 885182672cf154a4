// Markers read from files: non-interrupting events, event kinds beyond the basic ones, the
// direction of associations, conditional flows, data inputs and outputs, messages and kinds the
// editor does not know.
#include <gtest/gtest.h>

#include <string>

#include "editor/geometry/bpmn_import.h"
#include "editor/render/diagram_renderer.h"
#include "editor/render/icons.h"

namespace varno {
namespace {

// A process holding `semantic` and the diagram holding `shapes`, with the usual namespaces.
std::string document(std::string_view semantic, std::string_view shapes) {
  // The pieces are joined without escaping, so both arguments must be well-formed XML. The plane
  // refers to process "p", and the xsi namespace is declared for the conditions that state their
  // type.
  std::string text =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" )"
      R"(xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" )"
      R"(xmlns:di="http://www.omg.org/spec/DD/20100524/DI" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" id="d">
<bpmn:process id="p">)";
  text += semantic;
  text += R"(</bpmn:process><bpmndi:BPMNDiagram id="dg"><bpmndi:BPMNPlane id="pl" bpmnElement="p">)";
  text += shapes;
  text += "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram></bpmn:definitions>";
  return text;
}

// The shape's own id is the element's id with "_di" added, so ids stay distinct within the
// document. std::to_string writes six decimals: 36 becomes "36.000000".
std::string shape(std::string_view id, double x, double y, double w, double h) {
  return "<bpmndi:BPMNShape id=\"" + std::string(id) + "_di\" bpmnElement=\"" + std::string(id) +
         "\"><dc:Bounds x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"/></bpmndi:BPMNShape>";
}

// The route is exactly the two given points. Tests can place it anywhere, even away from the
// shapes it joins, and work out marker positions from `a`.
std::string edge(std::string_view id, Point a, Point b) {
  return "<bpmndi:BPMNEdge id=\"" + std::string(id) + "_di\" bpmnElement=\"" + std::string(id) +
         "\"><di:waypoint x=\"" + std::to_string(a.x) + "\" y=\"" + std::to_string(a.y) +
         "\"/><di:waypoint x=\"" + std::to_string(b.x) + "\" y=\"" + std::to_string(b.y) + "\"/></bpmndi:BPMNEdge>";
}

// Goes the whole way from XML text through the reader to the scene. The model ends with this call,
// so the tests judge by the scene alone.
SceneNode drawn(std::string_view semantic, std::string_view shapes) {
  const DiagramModel model = readBpmn(document(semantic, shapes));
  return renderDiagram(model);
}

// Throws when the id was not drawn, so the failure names the id and the callers can use the
// reference without a check. The reference leads into `scene`, which must be kept alive.
const SceneNode& nodeOf(const SceneNode& scene, std::string_view id) {
  const SceneNode* node = findByElementId(scene, id);
  if (!node) throw std::runtime_error("nothing drawn for " + std::string(id));
  return *node;
}

std::vector<const SceneNode*> withClass(const SceneNode& node, std::string_view className) {
  return findNodes(node, [&](const SceneNode& n) { return n.hasClass(className); });
}

// The icon named in the event's definition group, or the empty text.
std::string eventIcon(const SceneNode& event) {
  // An event drawn without a definition gives the same empty text as a group that lacks the icon
  // attribute. With several groups the first one counts.
  const auto icons = withClass(event, "varno-bpmn-event-definition");
  return icons.empty() ? std::string() : icons.front()->attribute("data-varno-icon").value_or("");
}

TEST(Markers, NonInterruptingEventsHaveDashedCircles) {
  struct Case {
    std::string_view id;
    std::string_view element;
    bool dashed;
    // Boundary events are expected with two circles, start and end events with one.
    std::size_t circles;
  };
  // Boundary events say it with cancelActivity="false", start events with isInterrupting="false".
  // The end event carries the latter as well but must stay solid, since the attribute has no
  // bearing on its kind.
  const Case cases[] = {
      {"boundaryNon", R"(<bpmn:boundaryEvent id="boundaryNon" attachedToRef="t" cancelActivity="false">)"
                      R"(<bpmn:timerEventDefinition/></bpmn:boundaryEvent>)", true, 2},
      {"boundaryCancel", R"(<bpmn:boundaryEvent id="boundaryCancel" attachedToRef="t">)"
                         R"(<bpmn:timerEventDefinition/></bpmn:boundaryEvent>)", false, 2},
      {"startNon", R"(<bpmn:startEvent id="startNon" isInterrupting="false"><bpmn:messageEventDefinition/>)"
                   R"(</bpmn:startEvent>)", true, 1},
      {"startPlain", R"(<bpmn:startEvent id="startPlain"/>)", false, 1},
      {"endFalse", R"(<bpmn:endEvent id="endFalse" isInterrupting="false"/>)", false, 1},
  };
  // The task comes first because the boundary events name it in attachedToRef.
  std::string semantic = R"(<bpmn:task id="t"/>)";
  std::string shapes = shape("t", 0, 0, 100, 80);
  double x = 200;
  for (const Case& c : cases) {
    semantic += c.element;
    // The events stand in one row, 80 apart and 36 wide, so they do not overlap, and one document
    // serves for all the cases.
    shapes += shape(c.id, x, 200, 36, 36);
    x += 80;
  }
  const SceneNode scene = drawn(semantic, shapes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode& node = nodeOf(scene, c.id);
    std::size_t circles = 0;
    for (const SceneNode& child : node.children) {
      // Only circles directly under the event's node are counted. A circle nested deeper, inside a
      // group, does not add to the number.
      if (child.tag != "circle") continue;
      ++circles;
      // Checked for each circle, so both rings of a non-interrupting boundary event must be dashed
      // and not just the outer or the inner one.
      EXPECT_EQ(child.paint.dashArray.has_value(), c.dashed);
      if (c.dashed) {
        EXPECT_EQ(*child.paint.dashArray, screenTheme().nonInterruptingDashes);
      }
    }
    EXPECT_EQ(circles, c.circles);
    // The class for non-interrupting events sits on the node's first child.
    EXPECT_EQ(node.children.front().hasClass("varno-bpmn-event-non-interrupting"), c.dashed);
  }
}

TEST(Markers, FurtherEventKindsHaveTheirIconsFilledWhenThrown) {
  struct Case {
    std::string_view id;
    std::string_view element;
    std::string_view icon;
  };
  // The same definition is paired with a catching and a throwing event, so the icon must follow
  // from both. End events count as throwing: their compensation and cancel icons are the "-throw"
  // ones.
  const Case cases[] = {
      {"escCatch", R"(<bpmn:boundaryEvent id="escCatch" attachedToRef="t"><bpmn:escalationEventDefinition/>)"
                   R"(</bpmn:boundaryEvent>)", "event-escalation"},
      {"escThrow", R"(<bpmn:intermediateThrowEvent id="escThrow"><bpmn:escalationEventDefinition/>)"
                   R"(</bpmn:intermediateThrowEvent>)", "event-escalation-throw"},
      {"compCatch", R"(<bpmn:boundaryEvent id="compCatch" attachedToRef="t"><bpmn:compensateEventDefinition/>)"
                    R"(</bpmn:boundaryEvent>)", "event-compensation"},
      {"compEnd", R"(<bpmn:endEvent id="compEnd"><bpmn:compensateEventDefinition/></bpmn:endEvent>)",
       "event-compensation-throw"},
      {"cancelEnd", R"(<bpmn:endEvent id="cancelEnd"><bpmn:cancelEventDefinition/></bpmn:endEvent>)",
       "event-cancel-throw"},
      {"cancelCatch", R"(<bpmn:boundaryEvent id="cancelCatch" attachedToRef="t"><bpmn:cancelEventDefinition/>)"
                      R"(</bpmn:boundaryEvent>)", "event-cancel"},
      {"parallel", R"(<bpmn:startEvent id="parallel" parallelMultiple="true"><bpmn:messageEventDefinition/>)"
                   R"(<bpmn:signalEventDefinition/></bpmn:startEvent>)", "event-parallel-multiple"},
      // A single definition is drawn as itself even when the event is marked parallel.
      {"parallelOne", R"(<bpmn:startEvent id="parallelOne" parallelMultiple="true">)"
                      R"(<bpmn:signalEventDefinition/></bpmn:startEvent>)", "event-signal"},
  };
  std::string semantic = R"(<bpmn:task id="t"/>)";
  std::string shapes = shape("t", 0, 0, 100, 80);
  double x = 200;
  for (const Case& c : cases) {
    semantic += c.element;
    shapes += shape(c.id, x, 200, 36, 36);
    x += 80;
  }
  const SceneNode scene = drawn(semantic, shapes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode& node = nodeOf(scene, c.id);
    EXPECT_EQ(eventIcon(node), c.icon);
    // The ending of the expected icon's name decides the rest. A throwing event must have one
    // is-throw node and one filled icon, a catching event neither.
    const bool throws = c.icon.ends_with("-throw");
    EXPECT_EQ(withClass(node, "is-throw").size(), throws ? 1u : 0u);
    EXPECT_EQ(withClass(node, "varno-icon-fill").size(), throws ? 1u : 0u);
  }
}

// The flow's visible line.
const SceneNode& lineOf(const SceneNode& flow) { return *withClass(flow, "varno-bpmn-flow-path").front(); }

TEST(Markers, AssociationHeadsFollowTheDirectionInTheFile) {
  struct Case {
    std::string_view id;
    std::string_view direction;  // the attribute as written, empty when absent
    bool endHead;
    bool startHead;
  };
  // An association without the attribute is expected to look like "One": a head at its end and
  // none at its start.
  const Case cases[] = {
      {"aNone", R"(associationDirection="None")", false, false},
      {"aOne", R"(associationDirection="One")", true, false},
      {"aBoth", R"(associationDirection="Both")", true, true},
      {"aUnsaid", "", true, false},
  };
  std::string semantic = R"(<bpmn:task id="t"/>)";
  std::string shapes = shape("t", 0, 0, 100, 80);
  double y = 0;
  for (const Case& c : cases) {
    // Every association gets an annotation of its own as target, with an id made from the case's
    // id, so that the rows do not share shapes.
    const std::string note = std::string(c.id) + "_note";
    semantic += "<bpmn:textAnnotation id=\"" + note + "\"/><bpmn:association id=\"" + std::string(c.id) +
                "\" sourceRef=\"t\" targetRef=\"" + note + "\" " + std::string(c.direction) + "/>";
    shapes += shape(note, 300, y, 100, 40);
    // The rows are 60 apart, so the routes lie at y = 20, 80, 140 and 200. The later ones run
    // below the task, whose bottom is at 80, and are still drawn where the file puts them.
    shapes += edge(c.id, {100, y + 20}, {300, y + 20});
    y += 60;
  }
  const SceneNode scene = drawn(semantic, shapes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode& flow = nodeOf(scene, c.id);
    EXPECT_EQ(lineOf(flow).hasAttribute("marker-end"), c.endHead);
    // The start head is a separate node and not a marker attribute on the line, so marker-start
    // must be absent even for "Both".
    EXPECT_FALSE(lineOf(flow).hasAttribute("marker-start"));
    const auto heads = withClass(flow, "varno-bpmn-association-start-head");
    ASSERT_EQ(heads.size(), c.startHead ? 1u : 0u);
    if (!c.startHead) continue;
    // The head's tip is the route's first point; its arms lie towards the second one.
    EXPECT_EQ(heads.front()->attribute("points"), "109,145 100,140 109,135");
  }
}

TEST(Markers, ConditionalFlowFromAnActivityStartsWithADiamond) {
  struct Case {
    std::string_view id;
    std::string_view source;
    bool condition;
    bool diamond;
  };
  // The diamond needs both a condition and an activity as source. The gateway row has the
  // condition but the wrong source, and the last row has the right source but no condition.
  const Case cases[] = {
      {"fromTask", "t", true, true},
      {"fromSub", "sub", true, true},
      {"fromGateway", "g", true, false},
      {"plainFromTask", "t", false, false},
  };
  std::string semantic =
      R"(<bpmn:task id="t"/><bpmn:subProcess id="sub"/><bpmn:exclusiveGateway id="g"/>)";
  std::string shapes = shape("t", 0, 0, 100, 80) + shape("sub", 0, 200, 100, 80) + shape("g", 0, 400, 50, 50);
  double y = 0;
  for (const Case& c : cases) {
    // Each flow has an end event of its own as target, so every case has its own row at the right.
    const std::string target = std::string(c.id) + "_end";
    semantic += "<bpmn:endEvent id=\"" + target + "\"/><bpmn:sequenceFlow id=\"" + std::string(c.id) +
                "\" sourceRef=\"" + std::string(c.source) + "\" targetRef=\"" + target + "\">";
    // The condition is a child element of the flow, so the flow's tag is left open until after it.
    if (c.condition) semantic += R"(<bpmn:conditionExpression xsi:type="bpmn:tFormalExpression">a</bpmn:conditionExpression>)";
    semantic += "</bpmn:sequenceFlow>";
    shapes += shape(target, 500, y, 36, 36);
    // All routes start at x = 200, whatever their source is, so the diamond's place depends on the
    // first waypoint and not on the source's outline.
    shapes += edge(c.id, {200, y + 18}, {500, y + 18});
    y += 120;
  }
  const SceneNode scene = drawn(semantic, shapes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode& flow = nodeOf(scene, c.id);
    const auto diamonds = withClass(flow, "varno-bpmn-conditional-flow-marker");
    ASSERT_EQ(diamonds.size(), c.diamond ? 1u : 0u);
    if (!c.diamond) continue;
    const SceneNode& diamond = *diamonds.front();
    EXPECT_EQ(diamond.tag, "polygon");
    EXPECT_EQ(diamond.paint.fill, screenTheme().colors.surface);  // hollow: the line does not show through
    // Drawn after (above) the line.
    EXPECT_GT(&diamond, &lineOf(flow));
  }
  // The diamond's corners: the first point, 16 along the flow, 5 to each side at 8 along.
  EXPECT_EQ(withClass(nodeOf(scene, "fromTask"), "varno-bpmn-conditional-flow-marker").front()->attribute("points"),
            "200,18 208,23 216,18 208,13");
}

TEST(Markers, DataInputsOutputsMessagesAndUnknownKindsAreDrawn) {
  // The data input and output are declared in the process's ioSpecification. The property is there
  // as a kind that has a shape in the file but no look of its own.
  const std::string semantic =
      R"(<bpmn:ioSpecification id="io"><bpmn:dataInput id="in" name="Order"/><bpmn:dataOutput id="out"/>)"
      R"(<bpmn:inputSet id="is"><bpmn:dataInputRefs>in</bpmn:dataInputRefs></bpmn:inputSet>)"
      R"(<bpmn:outputSet id="os"><bpmn:dataOutputRefs>out</bpmn:dataOutputRefs></bpmn:outputSet>)"
      R"(</bpmn:ioSpecification><bpmn:property id="prop" name="p"/><bpmn:task id="t"/>)";
  const std::string shapes = shape("in", 0, 0, 36, 50) + shape("out", 100, 0, 36, 50) +
                             shape("prop", 200, 0, 80, 40) + shape("t", 300, 0, 100, 80);
  const SceneNode scene = drawn(semantic, shapes);

  struct Case {
    std::string_view id;
    // The class expected on exactly one node of the body: the document outline, or the box for
    // unknown kinds.
    std::string_view bodyClass;
    std::string_view markerIcon;  // empty when none
  };
  const Case cases[] = {
      {"in", "varno-bpmn-document-body", "dataInputMarker"},
      {"out", "varno-bpmn-document-body", "dataOutputMarker"},
      {"prop", "varno-bpmn-unknown-box", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const SceneNode& node = nodeOf(scene, c.id);
    EXPECT_EQ(withClass(node, c.bodyClass).size(), 1u);
    const auto markers = withClass(node, "varno-bpmn-data-marker");
    ASSERT_EQ(markers.size(), c.markerIcon.empty() ? 0u : 1u);
    if (!c.markerIcon.empty()) {
      EXPECT_EQ(markers.front()->attribute("data-varno-icon"), c.markerIcon);
    }
  }
  // The unknown kind is a dashed box named by its kind.
  const SceneNode& unknown = nodeOf(scene, "prop");
  EXPECT_TRUE(unknown.children.front().paint.dashArray.has_value());
  ASSERT_EQ(withClass(unknown, "varno-bpmn-label").size(), 1u);
  // The label is the kind, "property", although the element has the name "p".
  EXPECT_EQ(withClass(unknown, "varno-bpmn-label").front()->text, "property");
  // The input keeps its name as its label, the arrow in its top-left corner.
  EXPECT_EQ(withClass(nodeOf(scene, "in"), "varno-bpmn-label").front()->text, "Order");
}

TEST(Markers, CollectionsShowThreeBarsAtTheirBottom) {
  // A data input carries isCollection itself. A data object reference does not: its bars must come
  // from the data object that dataObjectRef names, which has no shape in this diagram.
  const std::string semantic =
      R"(<bpmn:ioSpecification id="io"><bpmn:dataInput id="many" isCollection="true"/><bpmn:dataInput id="one"/>)"
      R"(</bpmn:ioSpecification><bpmn:dataObject id="list" isCollection="true"/><bpmn:dataObject id="single"/>)"
      R"(<bpmn:dataObjectReference id="listRef" dataObjectRef="list"/>)"
      R"(<bpmn:dataObjectReference id="singleRef" dataObjectRef="single"/>)";
  const std::string shapes = shape("many", 0, 0, 36, 50) + shape("one", 100, 0, 36, 50) +
                             shape("listRef", 200, 0, 36, 50) + shape("singleRef", 300, 0, 36, 50);
  const SceneNode scene = drawn(semantic, shapes);
  const std::pair<std::string_view, bool> cases[] = {
      {"many", true}, {"one", false}, {"listRef", true}, {"singleRef", false}};
  for (const auto& [id, bars] : cases) {
    SCOPED_TRACE(id);
    const auto markers = withClass(nodeOf(scene, id), "varno-bpmn-collection-marker");
    ASSERT_EQ(markers.size(), bars ? 1u : 0u);
    if (!bars) continue;
    EXPECT_EQ(markers.front()->attribute("data-varno-icon"), "parallelMultiInstanceMarker");
  }
  // Centred on the bottom: 18 wide, its grid's top 18 above the bottom edge.
  EXPECT_EQ(withClass(nodeOf(scene, "listRef"), "varno-bpmn-collection-marker").front()->attribute("transform"),
            iconPlacement(209, 32, 18));
}

TEST(Markers, AMessageWithAShapeIsAnEnvelope) {
  // The message stands beside the process, directly under the definitions. The document helper
  // puts its content inside the process, so this text is written out here.
  const std::string text =
      R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" )"
      R"(xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="d">
<bpmn:message id="m" name="Invoice"/><bpmn:process id="p"><bpmn:task id="t"/></bpmn:process>
<bpmndi:BPMNDiagram id="dg"><bpmndi:BPMNPlane id="pl" bpmnElement="p">)" +
      shape("t", 0, 0, 100, 80) + shape("m", 200, 10, 30, 20) +
      "</bpmndi:BPMNPlane></bpmndi:BPMNDiagram></bpmn:definitions>";
  const SceneNode scene = renderDiagram(readBpmn(text));
  const SceneNode& message = nodeOf(scene, "m");
  const auto envelopes = withClass(message, "varno-bpmn-message-envelope");
  ASSERT_EQ(envelopes.size(), 1u);
  EXPECT_EQ(envelopes.front()->numberAttribute("width"), 30);
  ASSERT_EQ(withClass(message, "varno-bpmn-message-flap").size(), 1u);
  // The flap goes from the top-left corner (200, 10) to the middle of the 30 by 20 box, (215, 20),
  // and up to the top-right corner (230, 10).
  EXPECT_EQ(withClass(message, "varno-bpmn-message-flap").front()->attribute("d"), "M 200 10 L 215 20 L 230 10");
  // The envelope leaves no place for text inside, so the name is expected as an external label.
  ASSERT_EQ(withClass(message, "varno-bpmn-external-label").size(), 1u);
  EXPECT_EQ(withClass(message, "varno-bpmn-external-label").front()->text, "Invoice");
}

}  // namespace
}  // namespace varno
