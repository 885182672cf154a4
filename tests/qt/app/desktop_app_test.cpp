// The desktop editor end to end in its real window (offscreen): open, edit, save, export, the
// close guard, the busy guard and a second launch handing its file over.
#include "app/desktop_app.h"
#include "quiet_updates.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/core/bpmn_editor.h"
#include "editor/core/modeling.h"
#include "editor/qt/canvas_widget.h"
#include "editor/qt/command_dock_widget.h"
#include "shell/qt/main_window.h"

namespace varno {
namespace {

// The build supplies the shared directory as a macro. Tests work on a copy, and this original
// serves as the reference for an untouched file.
const std::filesystem::path kFixture = std::filesystem::path(VARNO_SHARED_DIR) / "fixtures/miwg/reference/A.1.0.bpmn";
// The id of a task inside the fixture document; the tests edit, select and delete this one
// element.
constexpr std::string_view kTaskId = "_ec59e164-68b4-4f94-98de-ffb1c58a84af";

// File dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public FileDialogs {
 public:
  std::deque<std::string> answers;  // chosen paths, in order; none left: cancelled
  std::vector<std::string> offeredNames;
  int calls = 0;

  DialogChoice open_file(const DialogFilter&) override { return next(); }
  // Only saving records the offered name, so offeredNames counts the save questions while `calls`
  // counts open questions too.
  DialogChoice save_file(const DialogFilter&, const std::string& offered) override {
    offeredNames.push_back(offered);
    return next();
  }

 private:
  // Counts the question before looking for an answer, so a cancelled dialog is counted as well.
  // Each answer is used once; when the script runs out, the next dialog counts as cancelled.
  DialogChoice next() {
    ++calls;
    if (answers.empty()) return {.kind = DialogChoice::Kind::Cancelled};
    DialogChoice choice{.kind = DialogChoice::Kind::LocalPath, .path = answers.front()};
    answers.pop_front();
    return choice;
  }
};

std::string readFile(const std::string& path) {
  // Binary mode keeps line endings as they are, so files can be compared byte for byte. A file
  // that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives each test its own temporary folder, document copy, scripted dialogs, updater and store.
// The application is created in the test body and refers to these members, which outlive it
// because the fixture is destroyed after the body has ended.
class DesktopAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both a skip and a failed assertion in SetUp keep the test body from running, so no test
    // starts without its document.
    if (!std::filesystem::exists(kFixture)) GTEST_SKIP() << "shared fixtures not found at " << kFixture;
    ASSERT_TRUE(dir_.isValid());
    // The name has a space and Vietnamese letters on purpose: opening, saving, titles and the
    // second launch all have to carry it unharmed.
    document_ = dir_.filePath("Quy trình.bpmn").toStdString();
    std::filesystem::copy_file(kFixture, std::filesystem::path(document_));
    // The shared fixtures may be read-only; the copy is the user's own, writable file.
    std::filesystem::permissions(std::filesystem::path(document_), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }

  // Widgets are found by object name, so renaming one in the window breaks these tests. The check
  // is EXPECT because fatal assertions need a function returning void; it puts the missing id into
  // the failure.
  QAbstractButton* button(DesktopApp& app, const char* id) {
    auto* found = app.window().findChild<QAbstractButton*>(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
  }
  bool shown(DesktopApp& app, const char* id) {
    QWidget* widget = app.window().findChild<QWidget*>(id);
    // isHidden() looks at the widget's own flag, whereas isVisible() would also depend on its
    // parents being on screen.
    return widget != nullptr && !widget->isHidden();
  }
  std::string windowTitle(DesktopApp& app) { return app.window().windowTitle().toStdString(); }
  // Goes through the modeling layer like a user's edit, so it adds an undo step and makes the
  // document dirty.
  void rename(DesktopApp& app, const std::string& name) {
    ASSERT_NE(app.controller().modeler().modeling().updateProperties(kTaskId, {.name = name}), nullptr);
  }

  QTemporaryDir dir_;
  std::string document_;
  ScriptedDialogs dialogs_;
  testing::QuietUpdater quietUpdater;
  testing::MemoryStore updateStore;
};

// Follows one document through the window: start untitled, open, rename, save, then export twice.
// The dialog count carries over from step to step, so the order of the actions matters.
TEST_F(DesktopAppTest, OpenEditSaveAndExportInTheWindow) {
  DesktopApp app({.workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  // No file was passed, so the application starts with the untitled document.
  ASSERT_TRUE(app.start());
  EXPECT_EQ(windowTitle(app), "Chưa đặt tên.bpmn — Varno BPMN");

  dialogs_.answers = {document_};
  QTest::mouseClick(button(app, "open-button"), Qt::LeftButton);
  EXPECT_EQ(app.controller().state().displayName, "Quy trình.bpmn");
  EXPECT_EQ(windowTitle(app), "Quy trình.bpmn — Varno BPMN");
  EXPECT_FALSE(shown(app, "dirty-indicator"));

  rename(app, "Kiểm tra hồ sơ");
  // The indicator follows the edit through the event loop, so the test keeps that loop running
  // until it shows instead of looking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown(app, "dirty-indicator"); }));
  EXPECT_EQ(windowTitle(app), "*Quy trình.bpmn — Varno BPMN");

  QTest::mouseClick(button(app, "save-button"), Qt::LeftButton);
  // The one call is the earlier Open; saving knows its path already.
  EXPECT_EQ(dialogs_.calls, 1) << "Save writes back without asking";
  const std::string saved = readFile(document_);
  EXPECT_NE(saved.find("Kiểm tra hồ sơ"), std::string::npos);
  // The controller's idea of what is saved must equal the bytes on disk, since dirtiness only
  // makes sense against the real file.
  EXPECT_EQ(saved, app.controller().savedXml());
  EXPECT_FALSE(shown(app, "dirty-indicator"));
  EXPECT_EQ(windowTitle(app), "Quy trình.bpmn — Varno BPMN");

  const std::string svgPath = dir_.filePath("out.svg").toStdString();
  const std::string pngPath = dir_.filePath("out.png").toStdString();
  // Each export asks for one path, so the script is refilled before each click.
  dialogs_.answers = {svgPath};
  QTest::mouseClick(button(app, "export-svg-button"), Qt::LeftButton);
  dialogs_.answers = {pngPath};
  QTest::mouseClick(button(app, "export-png-button"), Qt::LeftButton);
  EXPECT_NE(readFile(svgPath).find("<svg"), std::string::npos);
  EXPECT_NE(readFile(svgPath).find("Kiểm tra hồ sơ"), std::string::npos);
  // The first eight bytes of a PNG file are a fixed signature, which shows the format without
  // decoding the picture.
  EXPECT_EQ(readFile(pngPath).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // One name for each export; opening records none and Save did not ask.
  EXPECT_EQ(dialogs_.offeredNames.size(), 2u);
}

// Answers the unsaved-changes dialog once it shows, with the button labelled `label`.
void answerDirtyDialog(const QString& label, bool* asked) {
  // Must be called before the action that opens the dialog, because that action blocks until the
  // dialog closes. The timer fires inside the dialog's own event loop. `asked` is written only
  // then, so it has to outlive the call.
  QTimer::singleShot(0, [label, asked] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "dirty-dialog");
    *asked = true;
    // Buttons are matched by their visible text, so the Vietnamese labels passed in must equal
    // those of the dialog exactly.
    for (auto* candidate : dialog->findChildren<QAbstractButton*>())
      if (candidate->text() == label) return candidate->click();
    ADD_FAILURE() << "no button " << label.toStdString();
  });
}

// Closes the same changed document twice, first cancelling and then discarding the changes.
TEST_F(DesktopAppTest, CloseGuardAsksAboutUnsavedChanges) {
  std::vector<int> exits;
  // The file argument is opened by start(). The callback in place of ending the event loop records
  // the exit code, so the test can go on after the window has closed.
  DesktopApp app({.args = {document_},
                  .workingDirectory = dir_.path().toStdString(),
                  .dialogs = &dialogs_,
                  .endEventLoop = [&exits](int code) { exits.push_back(code); }, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  EXPECT_EQ(app.controller().state().displayName, "Quy trình.bpmn");
  rename(app, "Đổi tên");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.controller().state().dirty; }));

  bool asked = false;
  answerDirtyDialog("Hủy", &asked);
  // close() answers false when the window refuses, which is how cancelling shows to the caller.
  EXPECT_FALSE(app.window().close());
  EXPECT_TRUE(asked);
  EXPECT_TRUE(app.window().isVisible());
  EXPECT_FALSE(app.controller().exitApproved());
  EXPECT_TRUE(app.controller().state().dirty);
  // Cancelling must leave everything as it was: window open, changes kept, exit neither approved
  // nor requested.
  EXPECT_TRUE(exits.empty());

  // Cleared again, otherwise the answer from the first round would hide a missing second question.
  asked = false;
  answerDirtyDialog("Bỏ thay đổi", &asked);
  app.window().close();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(app.controller().exitApproved());
  // Comparing the whole list shows that the loop was ended once and with code 0, not merely at
  // some point.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_EQ(readFile(document_), readFile(kFixture.string())) << "discarding leaves the file alone";
}

// Tries Save and Save As in the middle of an operation and the same Save after it, which shows
// that the keys were held back only while it ran.
TEST_F(DesktopAppTest, FileShortcutsDoNothingWhileAnOperationRuns) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  rename(app, "Đổi tên");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.controller().state().dirty; }));

  // The keys are sent from within the operation, while the controller counts as busy.
  app.controller().runExclusive([&] {
    QTest::keyClick(&app.window(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&app.window(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    return true;
  });
  // A count of 0 rules out Save As, which would ask for a path. Plain Save would not ask, so the
  // file's content is compared as well.
  EXPECT_EQ(dialogs_.calls, 0);
  EXPECT_EQ(readFile(document_), readFile(kFixture.string()));
  EXPECT_TRUE(app.controller().state().dirty);

  // Once the operation is over the same key saves.
  QTest::keyClick(&app.window(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(readFile(document_).find("Đổi tên"), std::string::npos);
  EXPECT_FALSE(app.controller().state().dirty);
}

// A text field with a use of its own for Ctrl+S.
class ClaimingLineEdit : public QLineEdit {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    // An accepted key event ends here, while Qt passes an ignored one on to the parent widget. The
    // modifiers must match exactly, so Ctrl+Shift+S still goes to the base class.
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) return event->accept();
    QLineEdit::keyPressEvent(event);
  }
};

// Gives `widget` the keyboard focus and types the key into it.
void typeInto(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // QTest delivers the key to the given widget regardless of focus. Setting the focus first makes
  // both agree, as with a real keyboard.
  widget->setFocus();
  QTest::keyClick(widget, key, mods);
}

TEST_F(DesktopAppTest, FileShortcutsRunUnlessTheFocusedFieldTakesTheKey) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  auto* field = new ClaimingLineEdit();
  // The window's central widget now owns the field and deletes it. Setting a parent hides a
  // widget, so show() has to come after it.
  field->setParent(app.window().centralWidget());
  field->show();
  struct Case {
    const char* name;
    QWidget* focus;
    bool saves;
  } const cases[] = {
      {"field taking Ctrl+S", field, false},
      {"command bar button", button(app, "export-svg-button"), true},
      {"canvas", &app.canvas(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case writes a name of its own, so text saved by an earlier case cannot pass for this
    // one.
    const std::string name = std::string("Tên ") + c.name;
    rename(app, name);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.controller().state().dirty; }));
    typeInto(c.focus, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(readFile(document_).find(name) != std::string::npos, c.saves);
    // Dirtiness is the counterpart of the file check: it is cleared exactly when the name has
    // reached the disk.
    EXPECT_EQ(app.controller().state().dirty, !c.saves);
  }
  EXPECT_EQ(dialogs_.calls, 0) << "Save writes back without asking";
}

// Sends the same kinds of keys from a plain text field and from a button. The task stays selected
// throughout, so a key that got through to the editor would show at once.
TEST_F(DesktopAppTest, EditorKeysComeFromTheWholeWindowButNotFromTextFields) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  BpmnEditor& editor = app.controller().modeler();
  auto* field = new QLineEdit(QStringLiteral("abc"), app.window().centralWidget());
  field->show();
  QWidget* save = button(app, "save-button");
  editor.select(kTaskId);

  // Backspace would delete the selected task if the editor received it; here it takes the last
  // letter of the field instead.
  typeInto(field, Qt::Key_Backspace);
  EXPECT_EQ(field->text(), "ab");
  EXPECT_NE(editor.model()->element(kTaskId), nullptr);
  // A tool other than the default makes an Escape that reaches the editor visible.
  editor.setActiveTool("lasso");
  typeInto(field, Qt::Key_Escape);  // the field leaves Escape, which comes from a text field
  EXPECT_EQ(editor.getActiveTool(), "lasso");

  // From a button the same key does reach the editor and brings back the select tool, after which
  // Delete and Ctrl+Z work on the task as well.
  typeInto(save, Qt::Key_Escape);
  EXPECT_EQ(editor.getActiveTool(), "select");
  typeInto(save, Qt::Key_Delete);
  EXPECT_EQ(editor.model()->element(kTaskId), nullptr);
  typeInto(save, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(editor.model()->element(kTaskId), nullptr);
}

// Sends removal and undo keys during an operation from two different widgets and expects neither
// the model nor its history to move.
TEST_F(DesktopAppTest, EditingKeysDoNothingWhileAnOperationRuns) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  BpmnEditor& editor = app.controller().modeler();
  rename(app, "Đổi tên");
  // Counted after the rename, so there is a step that Ctrl+Z could take back and a blocked undo
  // can be told from one with nothing to do.
  const std::size_t steps = editor.history().size();
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Delete, Qt::NoModifier},
                                                            {Qt::Key_Backspace, Qt::NoModifier},
                                                            {Qt::Key_Delete, Qt::ShiftModifier},
                                                            {Qt::Key_X, Qt::ControlModifier},
                                                            {Qt::Key_Z, Qt::ControlModifier}};
  // The list type is spelled out because the canvas and the button have different pointer types,
  // from which no common one would be deduced.
  for (QWidget* focus : std::initializer_list<QWidget*>{&app.canvas(), button(app, "save-button")}) {
    for (const auto& [key, mods] : keys) {
      SCOPED_TRACE(QKeySequence(key | mods).toString().toStdString() + " on " + focus->objectName().toStdString());
      // Selected anew in each round, so the removal keys always have something to remove.
      editor.select(kTaskId);
      focus->setFocus();
      app.controller().runExclusive([&] {
        QTest::keyClick(focus, key, mods);
        return true;
      });
      // Fatal, because the next line reads through the pointer.
      ASSERT_NE(editor.model()->element(kTaskId), nullptr);
      EXPECT_EQ(editor.model()->element(kTaskId)->name, "Đổi tên");
      EXPECT_EQ(editor.history().size(), steps);
    }
  }
  // Once the operation is over the same key undoes.
  typeInto(&app.canvas(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NE(editor.model()->element(kTaskId)->name, "Đổi tên");
}

// Tries each of the platform's key bindings for Cut on two widgets. Both paths must end in one
// removal, since a key handled twice would add a second event.
TEST_F(DesktopAppTest, CutRequestsRemoveTheSelectionAsOneUndoStep) {
  // Declared before the application, so the counter outlives the listener that refers to it.
  int removals = 0;
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  BpmnEditor& editor = app.controller().modeler();
  // Cutting and deleting announce themselves under different names; counting both together catches
  // one request that triggers the two.
  for (const char* event : {"selection.cut", "selection.delete"})
    editor.eventBus().on(event, [&removals](const EventPayload&) { ++removals; });
  // The bindings differ between platforms, so they are asked from Qt rather than listed. An empty
  // list would let the loops below pass without testing anything, hence the check that follows.
  const QList<QKeySequence> requests = QKeySequence::keyBindings(QKeySequence::Cut);
  ASSERT_FALSE(requests.isEmpty());
  for (QWidget* focus : std::initializer_list<QWidget*>{&app.canvas(), button(app, "save-button")}) {
    for (const QKeySequence& request : requests) {
      SCOPED_TRACE(request.toString().toStdString() + " on " + focus->objectName().toStdString());
      editor.select(kTaskId);
      const std::size_t steps = editor.history().size();
      removals = 0;
      // Only the first key combination of a sequence is sent, which is the whole request when the
      // binding is a single chord.
      typeInto(focus, request[0].key(), request[0].keyboardModifiers());
      EXPECT_EQ(editor.model()->element(kTaskId), nullptr);
      EXPECT_EQ(editor.history().size(), steps + 1);
      EXPECT_EQ(removals, 1);
      // Restores the task for the next round and shows that one undo takes the whole removal back.
      ASSERT_TRUE(editor.undo());
      EXPECT_NE(editor.model()->element(kTaskId), nullptr);
    }
  }
}

// Types `text` into `widget` one character at a time, as a keyboard with Vietnamese letters does
// (QTest's own key clicks know ASCII only).
void typeText(QWidget* widget, const QString& text) {
  // Goes by UTF-16 units, so a character outside the basic plane would arrive as two separate
  // events.
  for (const QChar c : text) {
    // ASCII letters and digits get their Qt key code, which is the upper-case character: d becomes
    // 0x44, Qt::Key_D. Anything else, such as a space or ệ, gets code 0 and is carried by the
    // event's text, which is what a line edit inserts.
    QKeyEvent press(QEvent::KeyPress, c.isLetterOrNumber() && c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0,
                    Qt::NoModifier, QString(c));
    // sendEvent delivers immediately, so the field holds the whole text when this function
    // returns.
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// Opens the rename field of the task in the real window and types `name` into it (no Enter).
QLineEdit* typeIntoRenameField(DesktopApp& app, const QString& name) {
  // Opening only changes the editor's state; syncing the canvas then brings up the matching widget
  // right away, so it can be fetched on the next line.
  app.controller().modeler().openRenameEditor(kTaskId);
  app.canvas().syncWithEditor();
  QLineEdit* field = app.canvas().renameField();
  // Callers must check for null before they use the field.
  if (!field) return nullptr;
  field->setFocus();
  // With the old name selected, the first typed character replaces it.
  field->selectAll();
  typeText(field, name);
  return field;
}

// The text is typed without Enter, so at that point only the field holds it. Closing the window
// and pressing New must both commit it before deciding whether there is anything to ask about.
TEST_F(DesktopAppTest, ANameTypedIntoTheRenameFieldCountsWhenTheWindowClosesAtOnce) {
  std::vector<int> exits;
  DesktopApp app({.args = {document_},
                  .workingDirectory = dir_.path().toStdString(),
                  .dialogs = &dialogs_,
                  .endEventLoop = [&exits](int code) { exits.push_back(code); }, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  // Starts clean, so the question asked later can only come from the typed name.
  ASSERT_FALSE(app.controller().state().dirty);
  ASSERT_NE(typeIntoRenameField(app, QStringLiteral("Duyệt đơn")), nullptr);

  bool asked = false;
  answerDirtyDialog("Hủy", &asked);
  EXPECT_FALSE(app.window().close());
  EXPECT_TRUE(asked) << "the question comes";
  EXPECT_TRUE(exits.empty());
  // Cancelling the close does not take the name back: it was applied before the dialog appeared
  // and stays as an ordinary unsaved change.
  EXPECT_EQ(app.controller().modeler().model()->element(kTaskId)->name, "Duyệt đơn");
  EXPECT_TRUE(app.controller().state().dirty);
  EXPECT_EQ(app.canvas().renameField(), nullptr) << "the field was applied and closed";

  // The same with the New button.
  ASSERT_NE(typeIntoRenameField(app, QStringLiteral("Duyệt lại")), nullptr);
  // The flag is cleared and the timer set before the click, since New blocks in the same modal
  // dialog.
  asked = false;
  answerDirtyDialog("Hủy", &asked);
  QTest::mouseClick(button(app, "new-button"), Qt::LeftButton);
  EXPECT_TRUE(asked);
  // The document's name is unchanged, so cancelling kept New from replacing it, while the second
  // typed name was applied all the same.
  EXPECT_EQ(app.controller().state().displayName, "Quy trình.bpmn");
  EXPECT_EQ(app.controller().modeler().model()->element(kTaskId)->name, "Duyệt lại");
}

// Saves from inside an open field, which must first commit what was typed, then does Save As, and
// finally tries a link that is refused and one that is accepted. Save As makes the copy the
// current document, so later saves are looked for there.
TEST_F(DesktopAppTest, FileShortcutsWorkFromTheRenameFieldAndTheLinkEditor) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  QLineEdit* field = typeIntoRenameField(app, QStringLiteral("Lưu từ ô"));
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Backspace);  // the field's own keys stay its own
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
  // Removing the last letter leaves a blank at the end. The searched text has the closing quote
  // straight after the word, so it also shows that the blank was trimmed.
  EXPECT_NE(readFile(document_).find("name=\"Lưu từ\""), std::string::npos) << "Ctrl+S saved the typed name";
  EXPECT_EQ(readFile(document_).find("Lưu từ ô"), std::string::npos);
  EXPECT_FALSE(app.controller().state().dirty);
  EXPECT_EQ(dialogs_.calls, 0);

  // Ctrl+Shift+S from the field opens Save As with the typed name applied.
  field = typeIntoRenameField(app, QStringLiteral("Bản sao"));
  ASSERT_NE(field, nullptr);
  const std::string copy = dir_.filePath("copy.bpmn").toStdString();
  dialogs_.answers = {copy};
  QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  // The first dialog of this test: the plain save before it knew its path.
  EXPECT_EQ(dialogs_.calls, 1);
  // The typed name has to be in the new file, which shows that the field was committed before the
  // document was written.
  EXPECT_NE(readFile(copy).find("Bản sao"), std::string::npos);

  // A link the editor refuses keeps the editor open with its message, and nothing is saved.
  const std::string endEvent = "_a47df184-085b-49f7-bb82-031c84625821";
  ASSERT_TRUE(app.controller().modeler().openLinkEditor(endEvent));
  // Brings the popover up on the canvas at once, like the rename helper does for its field.
  app.canvas().syncWithEditor();
  auto* link = app.canvas().linkEditor();
  ASSERT_NE(link, nullptr);
  auto* linkField = link->findChild<QLineEdit*>();
  ASSERT_NE(linkField, nullptr);
  linkField->setFocus();
  linkField->selectAll();
  typeText(linkField, QStringLiteral("không phải địa chỉ"));
  // Kept to show that a refused link stops the save altogether, instead of saving the document
  // without the link.
  const std::string before = readFile(copy);
  QTest::keyClick(linkField, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(readFile(copy), before);
  EXPECT_NE(app.canvas().linkEditor(), nullptr) << "the editor stays open";
  // Looks inside the popover that stayed open, where the reason for the refusal is shown.
  auto* message = link->findChild<QLabel*>();
  ASSERT_NE(message, nullptr);
  EXPECT_FALSE(message->text().isEmpty());

  // The popover was not closed, so the same field is still valid and can be corrected in place.
  linkField->selectAll();
  typeText(linkField, QStringLiteral("https://varno.dev/quy-trinh"));
  QTest::keyClick(linkField, Qt::Key_S, Qt::ControlModifier);
  EXPECT_NE(readFile(copy).find("https://varno.dev/quy-trinh"), std::string::npos);
  // An accepted link closes the popover as part of the save.
  EXPECT_EQ(app.canvas().linkEditor(), nullptr);
}

// Runs the dock's export twice, first into a folder that does not exist and then into one that
// does. The same status line has to report both outcomes.
TEST_F(DesktopAppTest, DockExportsReportAFailedWriteInTheStatusLine) {
  DesktopApp app({.args = {document_}, .workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  auto* status = app.window().findChild<QLabel*>("document-status");
  ASSERT_NE(status, nullptr);
  std::vector<std::string> events;
  // Counts error events on the editor's bus, because a failed write must be told to listeners as
  // well as shown to the user.
  app.controller().modeler().eventBus().on("export.error", [&events](const EventPayload&) { events.push_back("error"); });

  // A folder that does not exist: the host cannot write there.
  dialogs_.answers = {dir_.filePath("missing/folder/out.svg").toStdString()};
  // Emitting the dock's signal stands in for a click on its button and follows the same path from
  // there on.
  emit app.canvas().commandDock()->actionTriggered(QStringLiteral("export-svg"));
  EXPECT_EQ(dialogs_.calls, 1) << "the host's dialog was asked";
  EXPECT_EQ(status->property("tone").toString(), "error");
  EXPECT_FALSE(status->text().isEmpty());
  // The success text begins with these words, so a failure must not be worded like a finished
  // export.
  EXPECT_FALSE(status->text().startsWith(QStringLiteral("Đã xuất")));
  EXPECT_EQ(events.size(), 1u);

  const std::string svg = dir_.filePath("dock.svg").toStdString();
  dialogs_.answers = {svg};
  emit app.canvas().commandDock()->actionTriggered(QStringLiteral("export-svg"));
  // Shows the file name without its folder and replaces the earlier error.
  EXPECT_EQ(status->text(), "Đã xuất dock.svg");
  EXPECT_NE(readFile(svg).find("<svg"), std::string::npos);
}

TEST_F(DesktopAppTest, ASecondLaunchHandsItsFileToTheRunningWindow) {
  // A private temporary folder keeps this instance's lock and channel apart from others.
  QTemporaryDir runtime;
  // An unset variable gives a null array and an empty one does not, which lets the end of the test
  // restore either state.
  const QByteArray previous = qgetenv("TMPDIR");
  // Set before the guard is created, and inherited by the second process, so both look for the
  // lock and the channel in the same private folder.
  qputenv("TMPDIR", runtime.path().toUtf8());
  {
    // The inner block destroys the application and the guard before the variable is put back, so
    // they end in the environment they began in.
    SingleInstanceGuard guard;
    ASSERT_EQ(guard.claim(), SingleInstanceGuard::Role::Primary);
    DesktopApp app({.workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
    // The handler brings a request received by the guard into this window; without it the second
    // launch would have nowhere to deliver its file.
    guard.setHandler([&app](const LaunchRequest& request) { app.handleLaunch(request); });
    ASSERT_TRUE(app.start());
    // Nothing is open yet, so the name seen later can only have come from the second process.
    EXPECT_EQ(app.controller().state().displayName, "Chưa đặt tên.bpmn");

    QProcess second;
    second.setWorkingDirectory(dir_.path());
    second.start(VARNO_APP_BINARY, {"Quy trình.bpmn"});  // relative to the launch's folder
    ASSERT_TRUE(second.waitForStarted(10000));
    // Waits with the event loop running. A blocking wait on the process would keep this instance
    // from answering the second one, which needs that answer to hand its file over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The second process may end before this window has dealt with the request, so the new name is
    // awaited separately.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.controller().state().displayName == "Quy trình.bpmn"; }, 10000));
    EXPECT_EQ(windowTitle(app), "Quy trình.bpmn — Varno BPMN");
  }
  if (previous.isNull()) qunsetenv("TMPDIR");
  else qputenv("TMPDIR", previous);
}

TEST_F(DesktopAppTest, TheAutomaticUpdateCheckRunsOnceASecondAfterStartUp) {
  DesktopApp app({.workingDirectory = dir_.path().toStdString(), .dialogs = &dialogs_, .updater = &quietUpdater, .updateStore = &updateStore});
  ASSERT_TRUE(app.start());
  // Start-up itself must not check; the first check belongs to the timer.
  EXPECT_EQ(quietUpdater.checks, 0);
  // Leaves 300 ms beyond the second for a slow event loop. The count of exactly 1 afterwards also
  // rules out a repeated check in that time.
  QTest::qWait(1300);
  EXPECT_EQ(quietUpdater.checks, 1);
  // The attempt is noted in the store, which here is a member of the fixture and so starts fresh
  // for each test.
  EXPECT_TRUE(updateStore.values.count("varno-bpmn.update.last-check-attempt"));
  // The check button asks again at once.
  QTest::mouseClick(button(app, "check-update-button"), Qt::LeftButton);
  // The recorded attempt does not hold back a check the user asks for.
  EXPECT_EQ(quietUpdater.checks, 2);
}

}  // namespace
}  // namespace varno
