/*
 * Puts a BPMN editor into a real canvas widget, feeds it synthetic mouse and wheel input, and
 * measures what was painted by counting pixels. A test builds a CanvasFixture, turns diagram
 * coordinates into widget points with its mapping helpers, and passes those points to the input
 * functions, which build on sendMouse except for the wheel. Events are delivered synchronously, so
 * the widget has handled them when a helper returns. The picture taken afterwards goes to the
 * pixel counters, which expect its RGB32 format and a white ground.
 */
#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>
#include <string>

#include "editor/core/bpmn_editor.h"
#include "editor/qt/canvas_widget.h"

namespace varno::testing {

// Start -> Task A -> Task B -> Review (a subprocess holding Task C) -> End, with diagram shapes.
inline constexpr const char* kSmallDiagram = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL"
    xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC"
    xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Definitions_1" targetNamespace="http://example.com/bpmn">
  <bpmn:process id="Process_1" isExecutable="false">
    <bpmn:startEvent id="Start" name="Start"/>
    <bpmn:task id="TaskA" name="Task A"/>
    <bpmn:task id="TaskB" name="Task B"/>
    <bpmn:subProcess id="Review" name="Review">
      <bpmn:task id="TaskC" name="Task C"/>
    </bpmn:subProcess>
    <bpmn:endEvent id="End" name="End"/>
    <bpmn:sequenceFlow id="F1" sourceRef="Start" targetRef="TaskA"/>
    <bpmn:sequenceFlow id="F2" sourceRef="TaskA" targetRef="TaskB"/>
    <bpmn:sequenceFlow id="F3" sourceRef="TaskB" targetRef="Review"/>
    <bpmn:sequenceFlow id="F4" sourceRef="Review" targetRef="End"/>
  </bpmn:process>
  <bpmndi:BPMNDiagram id="Diagram_1">
    <bpmndi:BPMNPlane id="Plane_1" bpmnElement="Process_1">
      <bpmndi:BPMNShape id="Start_di" bpmnElement="Start"><dc:Bounds x="100" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="TaskA_di" bpmnElement="TaskA"><dc:Bounds x="200" y="78" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="TaskB_di" bpmnElement="TaskB"><dc:Bounds x="360" y="78" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Review_di" bpmnElement="Review" isExpanded="true"><dc:Bounds x="520" y="58" width="200" height="120"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="TaskC_di" bpmnElement="TaskC"><dc:Bounds x="570" y="88" width="100" height="60"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="End_di" bpmnElement="End"><dc:Bounds x="780" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="F1_di" bpmnElement="F1"><di:waypoint x="136" y="118"/><di:waypoint x="200" y="118"/></bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="F2_di" bpmnElement="F2"><di:waypoint x="300" y="118"/><di:waypoint x="360" y="118"/></bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="F3_di" bpmnElement="F3"><di:waypoint x="460" y="118"/><di:waypoint x="520" y="118"/></bpmndi:BPMNEdge>
      <bpmndi:BPMNEdge id="F4_di" bpmnElement="F4"><di:waypoint x="720" y="118"/><di:waypoint x="780" y="118"/></bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// An editor over a detached host area, shown in a canvas widget of 900 x 600 pixels.
struct CanvasFixture {
  // With edit true the editor is a Modeler, otherwise a Viewer, so the same input can be tried
  // with and without editing. Other XML can replace the small diagram.
  explicit CanvasFixture(bool edit = true, const char* xml = kSmallDiagram) {
    EditorOptions options;
    options.container = &area;
    // Both branches are converted to the base pointer because unique_ptr to Modeler and unique_ptr
    // to Viewer have no common type for the conditional operator.
    editor = edit ? std::unique_ptr<BpmnEditor>(std::make_unique<Modeler>(std::move(options)))
                  : std::unique_ptr<BpmnEditor>(std::make_unique<Viewer>(std::move(options)));
    editor->importXML(xml);
    canvas.resize(900, 600);
    canvas.setEditor(editor.get());
    canvas.show();
    // Lets the pending show, resize and paint events run before a test reads the view transform or
    // sends input.
    QApplication::processEvents();
  }
  // Detaches the editor while it still exists, so the canvas holds no pointer to it during its own
  // destruction.
  ~CanvasFixture() { canvas.setEditor(nullptr); }

  // The widget point where a diagram point is drawn.
  QPointF toWidget(double x, double y) const { return canvas.viewTransform().map(QPointF(x, y)); }
  // The widget point at the centre of an element's bounds.
  QPointF centreOf(const std::string& id) const {
    // The id must name an element of the model. For Start in the small diagram, bounds of 100, 100
    // and 36 x 36 give the centre 118, 118, which is then mapped to the widget.
    const Bounds& b = editor->model()->element(id)->bounds;
    return toWidget(b.x + b.width / 2, b.y + b.height / 2);
  }
  // RGB32 has no transparency, so a white pixel reads as exactly qRgb(255, 255, 255), the value
  // inkIn compares with.
  QImage picture() { return canvas.grab().toImage().convertToFormat(QImage::Format_RGB32); }

  // The order matters: the editor's options point to the area and the canvas points to the editor,
  // so destruction runs canvas, editor, area.
  HostArea area;
  std::unique_ptr<BpmnEditor> editor;
  CanvasWidget canvas;
};

// button is the one that changed and held is the state after the event: a press includes its
// button in held, a release does not, and a move has NoButton as its button.
inline void sendMouse(QWidget& widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = {}) {
  QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, modifiers);
  // sendEvent returns after the widget has handled the event and does not take ownership, so the
  // event can live on the stack.
  QApplication::sendEvent(&widget, &event);
}

// A press and release at one point.
inline void click(QWidget& widget, QPointF at, Qt::KeyboardModifiers modifiers = {},
                  Qt::MouseButton button = Qt::LeftButton) {
  sendMouse(widget, QEvent::MouseButtonPress, at, button, button, modifiers);
  sendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
}

// What a real double click sends: a press and release, then the second press as a double-click
// event, and its release.
inline void doubleClick(QWidget& widget, QPointF at, Qt::MouseButton button = Qt::LeftButton) {
  click(widget, at, {}, button);
  sendMouse(widget, QEvent::MouseButtonDblClick, at, button, button);
  sendMouse(widget, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

// A move with no button held (the canvas tracks the mouse).
inline void hover(QWidget& widget, QPointF at) {
  sendMouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

// A press, a move and a release with one button.
inline void drag(QWidget& widget, QPointF from, QPointF to, Qt::MouseButton button) {
  sendMouse(widget, QEvent::MouseButtonPress, from, button, button);
  // The pointer travels in two steps, so handlers see a move on the way as well as at the target:
  // from 0, 0 to 100, 40 it passes 50, 20. The button stays in the held set throughout.
  sendMouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, button);
  sendMouse(widget, QEvent::MouseMove, to, Qt::NoButton, button);
  sendMouse(widget, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
}

// angleDelta is in eighths of a degree, so one notch of a common mouse wheel is 120. pixelDelta is
// left null for such a wheel and set to imitate a touchpad.
inline void wheel(QWidget& widget, QPointF at, QPoint angleDelta, Qt::KeyboardModifiers modifiers = {},
                  QPoint pixelDelta = {}) {
  QWheelEvent event(at, widget.mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&widget, &event);
}

// Pixels inside the rectangle that are not the white ground.
inline int inkIn(const QImage& image, const QRect& area) {
  int count = 0;
  // Clipping keeps pixel() within the image: a 20 x 20 area at 890, 590 in a 900 x 600 picture
  // shrinks to 10 x 10. With no overlap the rectangle is empty, the loops do not run and the count
  // is 0.
  const QRect inside = area.intersected(image.rect());
  // bottom() and right() are the last row and column inside the rectangle, hence the <= in both
  // loops.
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ++count;
  return count;
}

// Pixels inside the rectangle close to the colour.
inline int pixelsNear(const QImage& image, const QRect& area, QColor color, int tolerance = 40) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QColor c = QColor::fromRgb(image.pixel(x, y));
      // The distance is the sum of the three channel differences, which tolerates smoothed edges.
      // Against 255, 0, 0 with tolerance 40, the pixel 240, 10, 10 differs by 35 and counts; 235,
      // 15, 10 differs by 45 and does not.
      if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
              std::abs(c.blue() - color.blue()) <=
          tolerance)
        ++count;
    }
  }
  return count;
}

}  // namespace varno::testing
