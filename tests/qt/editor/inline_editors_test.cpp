// The rename field and the link popover as the canvas shows them.

#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "canvas_test_support.h"
#include "editor/core/keyboard.h"
#include "editor/qt/inline_editors_host.h"
#include "editor/qt/link_editor_widget.h"

namespace varno {
namespace {

// Stands in for the canvas: what its children leave of a key press goes to the editor's
// shortcuts, as the canvas hands it on; presses that reach it are counted.
class CanvasStandIn : public QWidget {
 public:
  // Null except while the fixture lives. A key press that arrives without an editor is still
  // counted but goes no further.
  BpmnEditor* editor = nullptr;
  // Qt offers a key press to the parent widget when the child leaves it unaccepted, so zero here
  // means that the focused field kept every key.
  int keysReached = 0;
  int pressesReached = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // Counted before the editor is asked, so keys without a shortcut count as well.
    ++keysReached;
    KeyInput key;
    // Only these three keys are passed by name; any other goes as the text it types. Modifiers are
    // not carried over.
    key.key = event->key() == Qt::Key_Backspace ? "Backspace"
              : event->key() == Qt::Key_Delete  ? "Delete"
              : event->key() == Qt::Key_Escape  ? "Escape"
                                                : event->text().toStdString();
    if (editor && editor->handleKeyboardShortcut(key)) event->accept();
  }
  void mousePressEvent(QMouseEvent* event) override {
    ++pressesReached;
    event->accept();
  }
};

// A Modeler showing the small diagram, the stand-in canvas with the host synced after every
// change of the editor (at once, inside the change), and one more focusable child elsewhere.
struct InlineFixture {
  // The host is given the canvas's address, so the canvas has to be declared before it. Members
  // are destroyed in reverse order: the host goes before the canvas, and the canvas before the
  // editor.
  InlineFixture() : host(&canvas) {
    EditorOptions options;
    options.container = &area;
    editor = std::make_unique<Modeler>(std::move(options));
    editor->setCanvasRect({0, 0, 900, 600});
    editor->importXML(testing::kSmallDiagram);
    // The tests count history entries from zero, so the history is emptied after the import.
    editor->resetHistory();
    canvas.editor = editor.get();
    canvas.resize(900, 600);
    elsewhere = new QLineEdit(&canvas);
    elsewhere->setGeometry(600, 560, 200, 30);
    // Because the sync runs inside the change, a test can read field() or popover() straight after
    // opening an editor, without processing events first.
    stopListening = editor->onDrawingChanged([this] { host.sync(editor.get(), {}); });
    canvas.show();
    // A widget has the focus only in an active window, so the focus checks depend on this wait. It
    // is an EXPECT because the ASSERT macros return, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&canvas));
  }
  // The listener is removed before any member is destroyed, so a late change of the editor cannot
  // sync a host that is being torn down.
  ~InlineFixture() {
    stopListening();
    canvas.editor = nullptr;
  }
  QLineEdit* field() const { return host.renameField(); }
  LinkEditorWidget* popover() const { return dynamic_cast<LinkEditorWidget*>(host.linkEditor()); }
  // The id must exist in the model, as the element is dereferenced unchecked.
  std::string nameOf(const std::string& id) const { return editor->model()->element(id)->name; }

  HostArea area;
  std::unique_ptr<BpmnEditor> editor;
  CanvasStandIn canvas;
  InlineEditorsHost host;
  // Owned by the canvas as its parent, which deletes it.
  QLineEdit* elsewhere = nullptr;
  std::function<void()> stopListening;
};

// Preedit is text still being composed, which the line edit shows but leaves out of text(); the
// commit string is what enters the text. An empty commit sends a composing step only.
void sendInputMethod(QWidget* target, const QString& preedit, const QString& commit) {
  QInputMethodEvent event(preedit, {});
  if (!commit.isEmpty()) event.setCommitString(commit);
  QApplication::sendEvent(target, &event);
}

TEST(RenameFieldWidget, OpensFocusedWithTheNameSelectedAndComposedTextIsAppliedWithEnter) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openRenameEditor("TaskA", Point{250, 118}));
  QLineEdit* field = f.field();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->parentWidget(), &f.canvas);
  EXPECT_EQ(field->objectName(), "varno-bpmn-rename-editor");
  EXPECT_EQ(field->property("class").toString(), "varno-bpmn-rename-editor");
  EXPECT_EQ(field->accessibleName(), "Rename BPMN element");
  EXPECT_EQ(field->placeholderText(), "TaskA");
  // The field is centred on the given point: 250 - 260 / 2 = 120 and 118 - 36 / 2 = 100.
  EXPECT_EQ(field->geometry(), QRect(120, 100, 260, 36));
  EXPECT_TRUE(field->hasFocus());
  EXPECT_EQ(field->selectedText(), "Task A");

  sendInputMethod(field, QStringLiteral("Duyệt"), {});
  // The empty preedit ends the composition, and the committed text stands where the selected old
  // name was.
  sendInputMethod(field, {}, QStringLiteral("Duyệt đơn hàng"));
  EXPECT_EQ(field->text(), QStringLiteral("Duyệt đơn hàng"));
  QTest::keyClick(field, Qt::Key_Return);
  QApplication::processEvents();

  EXPECT_EQ(f.nameOf("TaskA"), "Duyệt đơn hàng");
  EXPECT_EQ(f.editor->history().size(), 1u);
  EXPECT_FALSE(f.editor->renameEditor());
  EXPECT_EQ(f.field(), nullptr);
  EXPECT_EQ(f.canvas.keysReached, 0);
}

TEST(RenameFieldWidget, EscapeDiscardsAndFocusLossApplies) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openRenameEditor("TaskA"));
  QTest::keyClicks(f.field(), "Discarded");
  QTest::keyClick(f.field(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(f.nameOf("TaskA"), "Task A");
  EXPECT_TRUE(f.editor->history().empty());
  EXPECT_EQ(f.field(), nullptr);
  // The editor's own Escape did not run either: the field kept the key.
  EXPECT_EQ(f.canvas.keysReached, 0);

  // The history is still empty here, so the single entry counted below comes from this rename
  // alone.
  ASSERT_TRUE(f.editor->openRenameEditor("TaskB"));
  QTest::keyClicks(f.field(), "Kept");
  f.elsewhere->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  EXPECT_EQ(f.nameOf("TaskB"), "Kept");
  EXPECT_EQ(f.editor->history().size(), 1u);
  EXPECT_EQ(f.field(), nullptr);
}

TEST(RenameFieldWidget, BackspaceAndDeleteEditTheTextAndLeaveTheDiagramAlone) {
  InlineFixture f;
  // With the element selected, a Backspace or Delete that got past the field would reach the
  // editor as a shortcut while TaskB is its target.
  f.editor->select("TaskB");
  ASSERT_TRUE(f.editor->openRenameEditor("TaskB"));
  // The first Backspace removes the selected name; the others find an empty field.
  for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Delete}) QTest::keyClick(f.field(), key);
  EXPECT_EQ(f.field()->text(), "");
  EXPECT_EQ(f.canvas.keysReached, 0);
  EXPECT_NE(f.editor->model()->element("TaskB"), nullptr);
  EXPECT_TRUE(f.editor->history().empty());
}

TEST(RenameFieldWidget, SyncsKeepTheTypedTextAndTheFieldOnTop) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openRenameEditor("TaskA", Point{250, 118}));
  QLineEdit* field = f.field();
  QTest::keyClicks(field, "Typed");
  // A child created later is stacked above its siblings, so this one hides the field until the
  // host raises it again.
  auto* cover = new QWidget(&f.canvas);
  cover->setGeometry(field->geometry());
  cover->show();
  ASSERT_EQ(f.canvas.childAt(field->geometry().center()), cover);

  // Nothing in the editor has changed, so the sync is called by hand. The same pointer afterwards
  // shows that the field was kept and not rebuilt.
  f.host.sync(f.editor.get(), {});
  EXPECT_EQ(f.field(), field);
  EXPECT_EQ(field->text(), "Typed");
  EXPECT_EQ(f.canvas.childAt(field->geometry().center()), field);
}

TEST(LinkEditorWidgetTest, ARefusedAddressIsShownAtTheFieldAndAnAcceptedOneCloses) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openLinkEditor("End"));
  LinkEditorWidget* popover = f.popover();
  ASSERT_NE(popover, nullptr);
  EXPECT_EQ(popover->accessibleName(), "End event link");
  EXPECT_EQ(popover->property("role").toString(), "dialog");
  EXPECT_EQ(popover->field()->accessibleName(), "End event URL");
  EXPECT_EQ(popover->field()->placeholderText(), QStringLiteral("https://varno.dev/…"));
  EXPECT_TRUE(popover->field()->hasFocus());
  EXPECT_EQ(popover->size(), QSize(320, 104));

  QTest::keyClicks(popover->field(), "ftp://example.org/file");
  QTest::mouseClick(popover->applyButton(), Qt::LeftButton);
  QApplication::processEvents();
  // The pointer must be the same one, since the checks below go on using the popover that was
  // opened first.
  ASSERT_EQ(f.popover(), popover);
  EXPECT_TRUE(popover->message()->isVisible());
  EXPECT_EQ(popover->message()->text(), "Use a valid HTTP or HTTPS URL.");
  EXPECT_TRUE(popover->field()->property("invalid").toBool());
  EXPECT_FALSE(f.editor->model()->element("End")->linkUrl);

  // Presses on the popover stay with it.
  QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(f.canvas.pressesReached, 0);

  popover->field()->clear();
  QTest::keyClicks(popover->field(), "HTTPS://Example.org");
  // Typing again is enough to take the message away; the new address has not been submitted yet.
  EXPECT_FALSE(popover->message()->isVisible());
  QTest::keyClick(popover->field(), Qt::Key_Return);
  QApplication::processEvents();
  // The address is stored in normal form, with scheme and host in lower case and a slash as the
  // path. A link that was never set compares as empty text and fails the check.
  EXPECT_EQ(f.editor->model()->element("End")->linkUrl.value_or(""), "https://example.org/");
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_EQ(f.popover(), nullptr);
}

TEST(LinkEditorWidgetTest, EscapeClosesWithoutStoring) {
  InlineFixture f;
  ASSERT_TRUE(f.editor->openLinkEditor("End"));
  // This address would be accepted, so it is the Escape and not a refusal that keeps it out of the
  // model.
  QTest::keyClicks(f.popover()->field(), "https://example.org/");
  QTest::keyClick(f.popover()->field(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_FALSE(f.editor->linkEditor());
  EXPECT_EQ(f.popover(), nullptr);
  EXPECT_FALSE(f.editor->model()->element("End")->linkUrl);
  EXPECT_EQ(f.canvas.keysReached, 0);
}

}  // namespace
}  // namespace varno
