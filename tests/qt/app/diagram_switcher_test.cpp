// The tabs below the canvas that switch between the diagrams of a file, in the real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <fstream>

#include "app/desktop_app.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/qt/canvas_widget.h"
#include "quiet_updates.h"
#include "shell/qt/main_window.h"

namespace varno {
namespace {

// The first diagram draws the process the main process's call activity calls; the second the
// main process.
constexpr std::string_view kTwoDiagrams = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" xmlns:di="http://www.omg.org/spec/DD/20100524/DI" id="Defs" targetNamespace="urn:test">
  <bpmn:process id="Called_process">
    <bpmn:task id="Called_task" name="Đọc hồ sơ"/>
  </bpmn:process>
  <bpmn:process id="Main_process" name="Mở tài khoản">
    <bpmn:startEvent id="Start"/>
    <bpmn:callActivity id="Call" calledElement="Called_process"/>
    <bpmn:sequenceFlow id="Main_flow" sourceRef="Start" targetRef="Call"/>
  </bpmn:process>
  <bpmndi:BPMNDiagram id="D_called" name="Kiểm tra giấy tờ">
    <bpmndi:BPMNPlane id="P_called" bpmnElement="Called_process">
      <bpmndi:BPMNShape id="Called_task_s" bpmnElement="Called_task"><dc:Bounds x="400" y="300" width="100" height="80"/></bpmndi:BPMNShape>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
  <bpmndi:BPMNDiagram id="D_main">
    <bpmndi:BPMNPlane id="P_main" bpmnElement="Main_process">
      <bpmndi:BPMNShape id="Start_s" bpmnElement="Start"><dc:Bounds x="100" y="100" width="36" height="36"/></bpmndi:BPMNShape>
      <bpmndi:BPMNShape id="Call_s" bpmnElement="Call"><dc:Bounds x="200" y="78" width="100" height="80"/></bpmndi:BPMNShape>
      <bpmndi:BPMNEdge id="Main_flow_e" bpmnElement="Main_flow"><di:waypoint x="136" y="118"/><di:waypoint x="200" y="118"/></bpmndi:BPMNEdge>
    </bpmndi:BPMNPlane>
  </bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// One process with one diagram. Opening it after the two-diagram file checks that the tab bar is
// emptied and hidden again, not left with the earlier tabs.
constexpr std::string_view kOneDiagram = R"(<?xml version="1.0" encoding="UTF-8"?>
<bpmn:definitions xmlns:bpmn="http://www.omg.org/spec/BPMN/20100524/MODEL" xmlns:bpmndi="http://www.omg.org/spec/BPMN/20100524/DI" xmlns:dc="http://www.omg.org/spec/DD/20100524/DC" id="Defs" targetNamespace="urn:test">
  <bpmn:process id="Only_process"><bpmn:task id="Only_task"/></bpmn:process>
  <bpmndi:BPMNDiagram id="D_only"><bpmndi:BPMNPlane id="P_only" bpmnElement="Only_process">
    <bpmndi:BPMNShape id="Only_task_s" bpmnElement="Only_task"><dc:Bounds x="100" y="100" width="100" height="80"/></bpmndi:BPMNShape>
  </bpmndi:BPMNPlane></bpmndi:BPMNDiagram>
</bpmn:definitions>
)";

// File dialogs that answer with the paths queued, then cancel.
struct QueuedDialogs : FileDialogs {
  // Open and save dialogs take from this one queue, front first, so a test queues the paths in the
  // order the dialogs will come up.
  std::deque<std::string> answers;
  DialogChoice open_file(const DialogFilter&) override { return next(); }
  DialogChoice save_file(const DialogFilter&, const std::string&) override { return next(); }
  DialogChoice next() {
    // With the queue empty the answer comes at once as a cancel, so a dialog the test did not plan
    // for cannot stall the run.
    if (answers.empty()) return {.kind = DialogChoice::Kind::Cancelled};
    // The path is copied into the choice before pop_front destroys the string that front() refers
    // to.
    DialogChoice choice{.kind = DialogChoice::Kind::LocalPath, .path = answers.front()};
    answers.pop_front();
    return choice;
  }
};

// Starts the real application on a temporary directory for each test and drives it through widgets
// found by object name, then compares the tab bar with the editor's state. The tests share the
// helpers below, but no document or window.
class DiagramSwitcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp makes the framework skip the test body, so the tests can use app_
    // and switcher_ without checking them again.
    ASSERT_TRUE(dir_.isValid());
    // The file names hold spaces and Vietnamese letters, so opening them also exercises UTF-8
    // paths through the dialog answer and the displayed name.
    twoDiagrams_ = write("Hai sơ đồ.bpmn", kTwoDiagrams);
    oneDiagram_ = write("Một sơ đồ.bpmn", kOneDiagram);
    // The application gets plain pointers to members of this fixture, which must outlive it; see
    // the member order below.
    app_ = std::make_unique<DesktopApp>(DesktopOptions{.workingDirectory = dir_.path().toStdString(),
                                                       .dialogs = &dialogs_,
                                                       .updater = &quietUpdater_,
                                                       .updateStore = &updateStore_});
    ASSERT_TRUE(app_->start());
    switcher_ = app_->window().findChild<QTabBar*>("diagram-switcher");
    ASSERT_NE(switcher_, nullptr);
  }

  std::string write(const char* name, std::string_view text) {
    const std::string path = dir_.filePath(QString::fromUtf8(name)).toStdString();
    // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so the
    // file is flushed and closed at the end of this statement, before the path is handed out.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void open(const std::string& path) {
    // Replaces whatever was queued with a single path: the first dialog picks it, and a second one
    // in the same step would be cancelled.
    dialogs_.answers = {path};
    QTest::mouseClick(app_->window().findChild<QWidget*>("open-button"), Qt::LeftButton);
    QApplication::processEvents();
  }
  void clickTab(int index) {
    // tabRect is in the tab bar's own coordinates, which is what mouseClick expects. The click
    // goes through the bar's hit testing instead of setting the index directly.
    QTest::mouseClick(switcher_, Qt::LeftButton, Qt::NoModifier, switcher_->tabRect(index).center());
    QApplication::processEvents();
  }
  BpmnEditor& editor() { return app_->controller().modeler(); }
  std::vector<std::string> tabTexts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < switcher_->count(); ++i) texts.push_back(switcher_->tabText(i).toStdString());
    return texts;
  }
  // The ids of the elements the canvas's editor shows.
  std::vector<std::string> shown() {
    std::vector<std::string> ids;
    // Containers are filtered out so that the lists name just the drawn nodes. The order of
    // visibleElements is kept, and the expectations depend on it: Start comes before Call.
    for (const ElementRecord* e : app_->canvas().editor()->visibleElements())
      if (e->category != Category::Container) ids.push_back(e->id);
    return ids;
  }
  bool dirtyShown() {
    QWidget* chip = app_->window().findChild<QWidget*>("dirty-indicator");
    // isHidden reports the chip's own hidden flag, whereas isVisible would also be false when a
    // parent is not shown. A chip that is not found counts as not shown.
    return chip && !chip->isHidden();
  }

  // Members are destroyed in reverse order: app_ goes first, while the dialogs, updater and store
  // it points to still exist, and the directory with the test files goes last.
  QTemporaryDir dir_;
  std::string twoDiagrams_;
  std::string oneDiagram_;
  QueuedDialogs dialogs_;
  testing::QuietUpdater quietUpdater_;
  testing::MemoryStore updateStore_;
  std::unique_ptr<DesktopApp> app_;
  // Not owned: it is a child of the application's window and is valid as long as app_ lives.
  QTabBar* switcher_ = nullptr;
};

TEST_F(DiagramSwitcherTest, ATabPerDiagramBelowTheCanvasAndAClickShowsItsDiagram) {
  // A new document has one diagram: no tabs.
  EXPECT_FALSE(switcher_->isVisible());

  open(twoDiagrams_);
  // If the file did not open, the checks below would describe the blank document, so the test
  // stops here.
  ASSERT_EQ(app_->controller().state().displayName, "Hai sơ đồ.bpmn");
  EXPECT_TRUE(switcher_->isVisible());
  EXPECT_EQ(switcher_->accessibleName().toStdString(), "Sơ đồ trong tệp");
  // Tabs follow the order of the diagrams in the file. D_called has a name of its own; D_main has
  // none, so its tab shows the name of its process, Main_process.
  EXPECT_EQ(tabTexts(), (std::vector<std::string>{"Kiểm tra giấy tờ", "Mở tài khoản"}));
  EXPECT_EQ(switcher_->currentIndex(), 1) << "the file opens on its main diagram";
  EXPECT_EQ(shown(), (std::vector<std::string>{"Start", "Call"}));
  // Below the canvas, outside the drawing.
  QWidget* canvas = &app_->canvas();
  // The canvas and the tab bar may have different parents, so both rectangles are mapped to window
  // coordinates before they are compared.
  const QRect canvasRect(canvas->mapTo(&app_->window(), QPoint(0, 0)), canvas->size());
  const QRect tabsRect(switcher_->mapTo(&app_->window(), QPoint(0, 0)), switcher_->size());
  // QRect::bottom() is top + height - 1: a canvas at 0 with height 600 has bottom 599, and tabs
  // directly below it start at 600.
  EXPECT_GE(tabsRect.top(), canvasRect.bottom());

  clickTab(0);
  // The view is identified by the plane's id, P_called, not by the diagram's id, D_called.
  EXPECT_EQ(editor().model()->viewedPlane, "P_called");
  EXPECT_EQ(switcher_->currentIndex(), 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Called_task"});
  // Switching is no edit: no undo step, no unsaved mark.
  EXPECT_TRUE(editor().history().empty());
  EXPECT_FALSE(app_->controller().state().dirty);
  EXPECT_FALSE(dirtyShown());

  clickTab(1);
  EXPECT_EQ(editor().model()->viewedPlane, "");
  EXPECT_EQ(shown(), (std::vector<std::string>{"Start", "Call"}));

  // A document with one diagram hides the tabs again.
  open(oneDiagram_);
  ASSERT_EQ(app_->controller().state().displayName, "Một sơ đồ.bpmn");
  EXPECT_FALSE(switcher_->isVisible());
  // The tab is removed as well as hidden: a single diagram gives a count of 0, not 1.
  EXPECT_EQ(switcher_->count(), 0);
}

TEST_F(DiagramSwitcherTest, TheArrowKeysSwitchFromTheFocusedTabs) {
  open(twoDiagrams_);
  // setFocus works whatever the focus policy is, so reaching the tabs with the Tab key has to be
  // checked separately.
  EXPECT_TRUE(switcher_->focusPolicy() & Qt::TabFocus);
  switcher_->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(switcher_->hasFocus());
  // The file opens on index 1, so Left has a tab to move to (0) and Right then leads back to 1.
  QTest::keyClick(switcher_, Qt::Key_Left);
  QApplication::processEvents();
  EXPECT_EQ(editor().model()->viewedPlane, "P_called");
  EXPECT_EQ(shown(), std::vector<std::string>{"Called_task"});
  QTest::keyClick(switcher_, Qt::Key_Right);
  QApplication::processEvents();
  EXPECT_EQ(editor().model()->viewedPlane, "");
  EXPECT_EQ(switcher_->currentIndex(), 1);
}

TEST_F(DiagramSwitcherTest, TheCurrentTabFollowsUndoAndDrillingDown) {
  open(twoDiagrams_);
  clickTab(0);
  // Records an undo step while the first diagram is shown. The switch to the other tab afterwards
  // means the undo has to bring back the view as well as the name.
  ASSERT_NE(editor().modeling().updateProperties("Called_task", {.name = "Đọc lại"}), nullptr);
  clickTab(1);
  ASSERT_EQ(switcher_->currentIndex(), 1);

  // Called on the editor, not through the window, so the tab bar has to follow a change it did not
  // start itself.
  ASSERT_TRUE(editor().undo());
  QApplication::processEvents();
  EXPECT_EQ(switcher_->currentIndex(), 0) << "the step was made on the first diagram";
  EXPECT_EQ(shown(), std::vector<std::string>{"Called_task"});

  // Drilled into the call activity, the called process's diagram is the one shown.
  clickTab(1);
  // Call has calledElement Called_process, which D_called draws, so drilling in selects tab 0 and
  // drilling up returns to tab 1.
  ASSERT_TRUE(editor().drillDownSubprocess("Call"));
  QApplication::processEvents();
  EXPECT_EQ(switcher_->currentIndex(), 0);
  editor().drillUp();
  QApplication::processEvents();
  EXPECT_EQ(switcher_->currentIndex(), 1);
}

}  // namespace
}  // namespace varno
