/*
 * Writes BPMN XML by joining strings, with no XML library or escaping step, so text passed to the
 * helpers must already be valid markup. Pools are generated one at a time as three fragments,
 * because participants, processes and diagram elements belong in different parts of the document;
 * the fragments pile up in separate strings and are joined once at the end. What ties the parts
 * together is the id scheme: pool number, then block number, used alike in the elements, the
 * references to them and their shapes. Nothing is random, so the same limit and extension choice
 * give the same bytes.
 */
#pragma once
// Generated BPMN documents for the benchmarks: pools with nested lanes, every shape type,
// subprocesses, data associations, message flows and sequence flows with waypoints and labels,
// grown to a size limit. On request every task also carries what other tools add: a
// documentation text, extension elements of a foreign namespace (declared on the root) with
// attributes, and a foreign attribute.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace varno::bench {

// Decimal megabyte, unlike the limit below, which is one byte short of 10 * 1024 * 1024.
inline constexpr std::size_t kOneMegabyte = 1'000'000;
// The large document every budget of a "10 MB document" is measured on.
inline constexpr std::size_t kJustUnder10MB = 10'485'760 - 1;

// The choice acts in two places, the tasks and the root's namespace declaration, so
// generateDocument and generatePool must get the same value or the "ext" prefix is left
// undeclared.
enum class Extensions { none, onEveryTask };

// "%g" keeps six significant digits and drops trailing zeros: 36.0 gives "36". Whole coordinates
// below 1,000,000 come out exactly; from there on the exponent form appears ("1e+06") and digits
// are lost.
inline std::string num(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}

// Appends one BPMNShape.
inline void shape(std::string& di, const std::string& id, double x, double y, double w, double h,
           std::string_view extra = {}) {
  // `extra` goes into the opening tag as it stands, so it has to begin with a space and hold
  // complete attributes.
  di += "      <bpmndi:BPMNShape id=\"" + id + "_shape\" bpmnElement=\"" + id + "\"" + std::string(extra) +
        ">\n        <dc:Bounds x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" +
        num(h) + "\"/>\n      </bpmndi:BPMNShape>\n";
}

// Appends one BPMNEdge with its waypoints and, when given, a label.
inline void edge(std::string& di, const std::string& id, std::initializer_list<std::pair<double, double>> points,
          bool label = false) {
  di += "      <bpmndi:BPMNEdge id=\"" + id + "_edge\" bpmnElement=\"" + id + "\">\n";
  for (const auto& [x, y] : points)
    di += "        <di:waypoint x=\"" + num(x) + "\" y=\"" + num(y) + "\"/>\n";
  if (label) {
    // The label hangs on the first waypoint, so a labelled edge needs at least one point. A flow
    // leaving at (550, 120) gets its label at (560, 96).
    const auto& [x, y] = *points.begin();
    di += "        <bpmndi:BPMNLabel>\n          <dc:Bounds x=\"" + num(x + 10) + "\" y=\"" + num(y - 24) +
          "\" width=\"64\" height=\"14\"/>\n        </bpmndi:BPMNLabel>\n";
  }
  di += "      </bpmndi:BPMNEdge>\n";
}

// One pool: its process (a lane with two child lanes, `blocks` chains holding every shape type)
// and its diagram shapes and edges.
struct PoolText {
  // Goes inside the collaboration, whereas `process` follows the collaboration and `di` lies
  // inside the diagram plane.
  std::string participant;
  std::string process;
  std::string di;
};

// The documentation and extension elements (namespace prefix "ext") of task `i` in chain `s`.
inline std::string taskExtensions(const std::string& s, std::size_t i) {
  // `s` is the "pool_block" suffix, and the priority cycles through 0, 1 and 2: task 4 gets
  // priority 1.
  const std::string step = std::to_string(i), owner = "Nhóm " + s, priority = std::to_string(i % 3);
  // The BPMN schema wants documentation first, then extensionElements, and both ahead of the
  // task's other children; the caller therefore puts this text in front of the body.
  return "        <semantic:documentation>Hướng dẫn bước " + step +
         ": kiểm tra &amp; ký duyệt</semantic:documentation>\n"
         "        <semantic:extensionElements>\n"
         "          <ext:properties>\n"
         "            <ext:property name=\"owner\" value=\"" +
         owner + "\"/>\n            <ext:property name=\"priority\" value=\"" + priority +
         "\"/>\n"
         "          </ext:properties>\n"
         "          <ext:retry count=\"3\" interval=\"PT5M\"/>\n"
         "        </semantic:extensionElements>\n";
}

inline PoolText generatePool(int p, int blocks, Extensions extensions = Extensions::none) {
  // Order and spelling matter here. Ids are the type plus the chain suffix, so a type may appear
  // once per chain; the data edges, boundary event and message flows rely on the positions of task
  // (1), sendTask (7) and receiveTask (8).
  static constexpr std::string_view kChain[] = {"startEvent",
                                                "task",
                                                "userTask",
                                                "manualTask",
                                                "serviceTask",
                                                "scriptTask",
                                                "businessRuleTask",
                                                "sendTask",
                                                "receiveTask",
                                                "callActivity",
                                                "subProcess",
                                                "transaction",
                                                "exclusiveGateway",
                                                "parallelGateway",
                                                "inclusiveGateway",
                                                "eventBasedGateway",
                                                "intermediateCatchEvent",
                                                "intermediateThrowEvent",
                                                "complexGateway",
                                                "endEvent"};
  const std::string ps = std::to_string(p);
  // Pools are 640 high and start every 700, which leaves a gap of 60 between them.
  const double top = p * 700.0;
  // Each block takes 20 * 160 = 3,200. Three blocks give a width of 9,800, and the last end event
  // ends at 6,520 + 3,040 + 36 = 9,596, inside the pool.
  const double width = 200 + blocks * 20 * 160.0;
  PoolText out;
  out.participant = "    <semantic:participant id=\"Pool_" + ps + "\" name=\"Phòng ban " + ps +
                    "\" processRef=\"Process_" + ps + "\"/>\n";
  shape(out.di, "Pool_" + ps, 0, top, width, 640, " isHorizontal=\"true\"");
  shape(out.di, "Lane_" + ps, 30, top, width - 30, 640, " isHorizontal=\"true\"");
  shape(out.di, "Lane_" + ps + "_a", 60, top, width - 60, 320, " isHorizontal=\"true\"");
  shape(out.di, "Lane_" + ps + "_b", 60, top + 320, width - 60, 320, " isHorizontal=\"true\"");

  // Lane references are gathered apart from the nodes because the lane set is written before them
  // in the process, yet its content is known only after the loop.
  std::string nodes, refsA, refsB;
  for (int b = 0; b < blocks; ++b) {
    const std::string s = ps + "_" + std::to_string(b);
    const double left = 120 + b * 20 * 160.0;
    double previousRight = 0, previousY = 0;
    // Empty marks the start of a chain, so the first node gets no incoming flow and blocks are not
    // linked to each other.
    std::string previous;
    for (std::size_t i = 0; i < std::size(kChain); ++i) {
      const std::string_view type = kChain[i];
      const std::string id = std::string(type) + "_" + s;
      const bool small =
          type.find("Event") != std::string_view::npos || type.find("Gateway") != std::string_view::npos;
      const double w = small ? 36 : 110, h = small ? 36 : 80;
      // Subtracting h / 2 centres small and large shapes on the same line: top + 120 for even
      // positions, top + 140 for odd ones. The step of 20 makes every sequence flow bend.
      const double x = left + static_cast<double>(i) * 160, y = top + 120 + (i % 2) * 20 - h / 2;
      std::string body;
      if (type == "startEvent") body = "        <semantic:messageEventDefinition id=\"Msg_" + s + "\"/>\n";
      if (type == "intermediateCatchEvent")
        body = "        <semantic:timerEventDefinition id=\"Timer_" + s +
               "\">\n          <semantic:timeDuration>PT1H</semantic:timeDuration>\n"
               "        </semantic:timerEventDefinition>\n";
      if (type == "intermediateThrowEvent")
        body = "        <semantic:signalEventDefinition signalRef=\"Signal_1\"/>\n";
      if (type == "endEvent") body = "        <semantic:terminateEventDefinition/>\n";
      // Both references point to data nodes written after the chain, under the same suffix.
      if (type == "task")
        body = "        <semantic:dataInputAssociation id=\"DataIn_" + s +
               "\">\n          <semantic:sourceRef>DataRef_" + s +
               "</semantic:sourceRef>\n        </semantic:dataInputAssociation>\n"
               "        <semantic:dataOutputAssociation id=\"DataOut_" +
               s + "\">\n          <semantic:targetRef>Store_" + s +
               "</semantic:targetRef>\n        </semantic:dataOutputAssociation>\n";
      if (type == "subProcess" || type == "transaction")
        body = "        <semantic:task id=\"Inner_" + id + "\" name=\"Bên trong\"/>\n";
      std::string foreignAttr;
      // The plain "task" needs its own test because ends_with is case-sensitive. Eight types of
      // the chain match; the inner tasks of subprocesses do not.
      if (extensions == Extensions::onEveryTask && (type == "task" || type.ends_with("Task"))) {
        foreignAttr = " ext:cost=\"" + std::to_string(i) + ".5\"";
        body = taskExtensions(s, i) + body;
      }
      // Flows are numbered by their source's position, so the gateway at 12 names Flow_…_12, which
      // the next pass writes. The gateway must therefore not be last in the chain.
      const std::string defaultAttr =
          type == "exclusiveGateway" ? " default=\"Flow_" + s + "_" + std::to_string(i) + "\"" : "";
      nodes += "      <semantic:" + std::string(type) + " id=\"" + id + "\" name=\"Bước " +
               std::to_string(i) + " &amp; kiểm tra\"" + defaultAttr + foreignAttr +
               (body.empty() ? "/>\n" : ">\n" + body + "      </semantic:" + std::string(type) + ">\n");
      (i % 2 ? refsB : refsA) += "          <semantic:flowNodeRef>" + id + "</semantic:flowNodeRef>\n";
      shape(out.di, id, x, y, w, h, type == "exclusiveGateway" ? " isMarkerVisible=\"true\"" : "");
      if (type == "subProcess" || type == "transaction") shape(out.di, "Inner_" + id, x + 20, y + 20, 60, 40);
      if (!previous.empty()) {
        const std::string flow = "Flow_" + s + "_" + std::to_string(i - 1);
        // Targets 3, 6, 9, 12, 15 and 18 qualify, so 6 of the 19 flows in a chain carry a name and
        // a label.
        const bool named = i % 3 == 0;
        nodes += "      <semantic:sequenceFlow id=\"" + flow + "\" sourceRef=\"" + previous +
                 "\" targetRef=\"" + id + "\"" + (named ? " name=\"Có\"" : "") + "/>\n";
        // The flow turns halfway across the gap. In pool 0, block 0, from position 2 to 3: right
        // edge 550 and x 600 give mid 575, so the points are (550, 120), (575, 120), (575, 140),
        // (600, 140).
        const double mid = (previousRight + x) / 2, cy = y + h / 2;
        edge(out.di, flow, {{previousRight, previousY}, {mid, previousY}, {mid, cy}, {x, cy}}, named);
      }
      // These three are updated last, since the flow above still needs the preceding node's
      // values.
      previous = id;
      previousRight = x + w;
      previousY = y + h / 2;
    }
    // Data, an annotation with its association, a boundary event and a group beside the chain.
    const double dataY = top + 420;
    nodes += "      <semantic:dataObject id=\"DataObject_" + s + "\"/>\n";
    nodes += "      <semantic:dataObjectReference id=\"DataRef_" + s + "\" dataObjectRef=\"DataObject_" + s +
             "\"/>\n";
    nodes += "      <semantic:dataStoreReference id=\"Store_" + s + "\" name=\"Kho\"/>\n";
    nodes += "      <semantic:boundaryEvent id=\"Boundary_" + s + "\" attachedToRef=\"task_" + s +
             "\">\n        <semantic:errorEventDefinition errorRef=\"Error_1\"/>\n      "
             "</semantic:boundaryEvent>\n";
    nodes += "      <semantic:textAnnotation id=\"Note_" + s + "\">\n        <semantic:text>Ghi chú &lt;" +
             s + "&gt;</semantic:text>\n      </semantic:textAnnotation>\n";
    nodes += "      <semantic:association id=\"Assoc_" + s + "\" sourceRef=\"task_" + s +
             "\" targetRef=\"Note_" + s + "\"/>\n";
    nodes += "      <semantic:group id=\"Group_" + s + "\"/>\n";
    shape(out.di, "DataRef_" + s, left + 160, dataY, 36, 50);
    shape(out.di, "Store_" + s, left + 320, dataY, 50, 50);
    shape(out.di, "Boundary_" + s, left + 230, top + 140, 36, 36);
    shape(out.di, "Note_" + s, left + 480, dataY, 140, 50);
    shape(out.di, "Group_" + s, left - 20, top + 40, 3000, 560);
    // The offsets repeat the shapes' geometry: left + 178 is the middle of the data reference (160
    // + 18), left + 215 that of the task (160 + 55), left + 345 that of the store (320 + 25).
    // Moving a shape means changing its edges too.
    edge(out.di, "DataIn_" + s, {{left + 178, dataY}, {left + 178, top + 160}, {left + 215, top + 160}});
    edge(out.di, "DataOut_" + s, {{left + 215, top + 160}, {left + 345, top + 160}, {left + 345, dataY}});
    edge(out.di, "Assoc_" + s, {{left + 215, top + 160}, {left + 550, dataY}});
    refsB += "          <semantic:flowNodeRef>Boundary_" + s + "</semantic:flowNodeRef>\n";
  }
  out.process = "  <semantic:process id=\"Process_" + ps +
                "\" isExecutable=\"false\">\n    <semantic:laneSet id=\"LaneSet_" + ps +
                "\">\n      <semantic:lane id=\"Lane_" + ps + "\" name=\"Nhóm " + ps +
                "\">\n        <semantic:childLaneSet id=\"Children_" + ps +
                "\">\n          <semantic:lane id=\"Lane_" + ps + "_a\">\n" + refsA +
                "          </semantic:lane>\n          <semantic:lane id=\"Lane_" + ps + "_b\">\n" + refsB +
                "          </semantic:lane>\n        </semantic:childLaneSet>\n      </semantic:lane>\n" +
                "    </semantic:laneSet>\n" + nodes + "  </semantic:process>\n";
  return out;
}

// A document of at most `limit` bytes, as close to it as whole pools allow.
inline std::string generateDocument(std::size_t limit, Extensions extensions = Extensions::none) {
  const std::string foreignNamespace =
      extensions == Extensions::onEveryTask ? "xmlns:ext=\"http://example.com/bench/extensions\" " : "";
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<semantic:definitions xmlns:semantic=\"http://www.omg.org/spec/BPMN/20100524/MODEL\" "
      "xmlns:bpmndi=\"http://www.omg.org/spec/BPMN/20100524/DI\" "
      "xmlns:dc=\"http://www.omg.org/spec/DD/20100524/DC\" "
      "xmlns:di=\"http://www.omg.org/spec/DD/20100524/DI\" " +
      foreignNamespace +
      "id=\"Generated\" targetNamespace=\"http://example.com/bench\">\n"
      "  <semantic:collaboration id=\"Collaboration_1\">\n";
  const std::string middle = "  </semantic:collaboration>\n";
  const std::string diagramStart =
      "  <bpmndi:BPMNDiagram id=\"Diagram_1\">\n    <bpmndi:BPMNPlane id=\"Plane_1\" "
      "bpmnElement=\"Collaboration_1\">\n";
  const std::string tail = "    </bpmndi:BPMNPlane>\n  </bpmndi:BPMNDiagram>\n</semantic:definitions>\n";
  std::string collaboration, messageFlows, processes, di;
  for (int p = 0;; ++p) {
    // Three blocks make 60 chain nodes per pool. The pool is built in full before its size is
    // known, and the one that does not fit is dropped.
    PoolText pool = generatePool(p, 3, extensions);
    std::string message, messageEdge;
    // Pool 0 has no predecessor. For later pools the source surely exists, because pools are
    // accepted in order and the loop ends at the first refusal.
    if (p > 0) {
      const std::string id = "Message_" + std::to_string(p);
      message = "    <semantic:messageFlow id=\"" + id + "\" sourceRef=\"sendTask_" + std::to_string(p - 1) +
                "_0\" targetRef=\"receiveTask_" + std::to_string(p) + "_0\"/>\n";
      // For p = 1 the points are (1300, 160), (1300, 600), (1460, 600), (1460, 780): from within
      // pool 0's sendTask down to the top edge of pool 1's receiveTask.
      edge(messageEdge, id,
           {{1300, p * 700.0 - 540},
            {1300, p * 700.0 - 100},
            {1460, p * 700.0 - 100},
            {1460, p * 700.0 + 80}});
    }
    // Every piece of the final return must be counted here, or the limit no longer holds. Sizes
    // are bytes, so accented letters count more than once.
    const std::size_t size = head.size() + collaboration.size() + pool.participant.size() +
                             messageFlows.size() + message.size() + middle.size() + processes.size() +
                             pool.process.size() + diagramStart.size() + di.size() + pool.di.size() +
                             messageEdge.size() + tail.size();
    // A total equal to the limit is still accepted. If even pool 0 does not fit, the result is the
    // fixed frame without pools.
    if (size > limit) break;
    collaboration += pool.participant;
    messageFlows += message;
    processes += pool.process;
    di += pool.di + messageEdge;
  }
  // Message flows follow all participants, as the schema orders them within a collaboration; that
  // is why they have a string of their own.
  return head + collaboration + messageFlows + middle + processes + diagramStart + di + tail;
}

}  // namespace varno::bench
