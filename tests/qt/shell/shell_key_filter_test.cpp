/*
 * Sends key events to widgets and checks which become document commands, which are swallowed and
 * which pass. The fixture's tests share a busy flag and a command list with the callbacks given to
 * the main window, and a recorder notes the keys that get past the shell's handling. The remaining
 * tests use no main window: they check how a QKeyEvent is turned into a KeyChord or a KeyInput,
 * and which widgets count as text inputs.
 */
#include "shell/qt/shell_key_filter.h"

#include <gtest/gtest.h>

#include <QAccessibleWidget>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <memory>
#include <vector>

#include "editor/qt/key_input.h"
#include "shell/qt/main_window.h"

namespace varno {
namespace {

// Records the key presses that reach a widget's own handlers, leaving out the presses of the
// modifier keys themselves.
class KeyRecorder : public QObject {
 public:
  // Qt key codes in order of arrival; a test that sends several keys in turn clears this between
  // them.
  std::vector<int> keys;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // QTest::keyClick with a modifier also sends a press of the modifier key itself. Counting it
    // would leave an entry for Ctrl+Z even when the Z was swallowed.
    if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta) {
      keys.push_back(key);
    }
    // Returning false lets the event go on, so recording does not change what the widget does with
    // it.
    return false;
  }
};

class ShellKeyFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The busy state is asked for through a callback, so a test can flip the flag after the keys
    // are installed and the next key follows the new value.
    window.installShellKeys([this] { return busy; }, [this](DocumentCommand c) { commands.push_back(c); });
    window.installEventFilter(&recorder);
  }

  MainWindow window;
  bool busy = false;
  std::vector<DocumentCommand> commands;
  // Destroyed before window, since members go in reverse order; Qt drops a destroyed filter from
  // the objects it watched.
  KeyRecorder recorder;
};

// Ctrl and Meta count alike. Shift is accepted only with S, where it turns Save into SaveAs, and
// Alt rules the shortcut out, so Ctrl+Alt+S does nothing.
TEST_F(ShellKeyFilterTest, FileShortcutsRunTheirCommand) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::optional<DocumentCommand> command;
  } const cases[] = {
      {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, DocumentCommand::Save},
      {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, DocumentCommand::SaveAs},
      {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, DocumentCommand::New},
      {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, DocumentCommand::Open},
      {"Meta+S", Qt::Key_S, Qt::MetaModifier, DocumentCommand::Save},
      {"Ctrl+Alt+S", Qt::Key_S, Qt::ControlModifier | Qt::AltModifier, std::nullopt},
      {"Ctrl+Shift+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
      {"Ctrl+Shift+N", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, std::nullopt},
      {"S", Qt::Key_S, Qt::NoModifier, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commands.clear();
    // Built by hand instead of with QTest::keyClick because the accepted flag is read afterwards.
    // A new event starts out accepted; a key nobody wants ends up unaccepted because QWidget's
    // default handler ignores it.
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods);
    QApplication::sendEvent(&window, &press);
    if (c.command) {
      // Comparing the whole list also fails if one press runs the command twice.
      EXPECT_EQ(commands, std::vector<DocumentCommand>{*c.command});
      EXPECT_TRUE(press.isAccepted()) << "the shortcut is consumed";
    } else {
      EXPECT_TRUE(commands.empty());
      EXPECT_FALSE(press.isAccepted());
    }
  }
}

// While busy, the keys that undo, redo, cut or delete are held back. Ctrl+C changes nothing and
// passes, as do Escape and a Z without a modifier.
TEST_F(ShellKeyFilterTest, BusySwallowsEditingKeysOnly) {
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool swallowed;
  } const cases[] = {
      {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, true},
      {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, true},
      {"Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, true},
      {"Ctrl+X", Qt::Key_X, Qt::ControlModifier, true},
      {"Meta+Z", Qt::Key_Z, Qt::MetaModifier, true},
      {"Delete", Qt::Key_Delete, Qt::NoModifier, true},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, true},
      {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false},
      {"Z", Qt::Key_Z, Qt::NoModifier, false},
      {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
  };
  for (bool isBusy : {true, false}) {
    busy = isBusy;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (isBusy ? " busy" : " idle"));
      recorder.keys.clear();
      QTest::keyClick(&window, c.key, c.mods);
      // The idle round sends the same keys and expects them all to arrive, so an empty recorder
      // while busy can only come from the busy state.
      EXPECT_EQ(recorder.keys.empty(), isBusy && c.swallowed);
    }
  }
  EXPECT_TRUE(commands.empty());
}

// Qt sends a ShortcutOverride before it looks for a matching shortcut. Accepting it makes Qt
// deliver the key as an ordinary press instead of triggering the shortcut, so a cut action cannot
// run before the busy check sees the press.
TEST_F(ShellKeyFilterTest, BusySwallowsCutShortcutOverrides) {
  busy = true;
  QKeyEvent cut(QEvent::ShortcutOverride, Qt::Key_X, Qt::ControlModifier);
  // Events are created accepted, so without this the expectation below would hold even if nothing
  // handled the event.
  cut.ignore();
  QApplication::sendEvent(&window, &cut);
  EXPECT_TRUE(cut.isAccepted());
  busy = false;
  QKeyEvent idle(QEvent::ShortcutOverride, Qt::Key_X, Qt::ControlModifier);
  idle.ignore();
  QApplication::sendEvent(&window, &idle);
  EXPECT_FALSE(idle.isAccepted());
}

TEST_F(ShellKeyFilterTest, KeysOfOtherWindowsPassUntouched) {
  busy = true;
  // Has no parent and is therefore a window of its own. Ctrl+S would be a command and Delete would
  // be swallowed in the main window; here both must arrive, even while busy.
  QWidget other;
  KeyRecorder otherKeys;
  other.installEventFilter(&otherKeys);
  QTest::keyClick(&other, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&other, Qt::Key_Delete);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(otherKeys.keys, (std::vector<int>{Qt::Key_S, Qt::Key_Delete}));
}

// The name follows Shift for letters: Ctrl+S gives "s" and Ctrl+Shift+S gives "S".
TEST(KeyChordTest, NamesTheKeyAsTypedWithItsModifiers) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // What the key press types. With Ctrl this is a control character (S is the 19th letter, so
    // 0x13), and for Delete it is 0x7f, so the name cannot simply be copied from it.
    QString text;
    const char* name;
    bool ctrl, meta, alt, shift;
  } const cases[] = {
      {Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)), "s", true, false, false, false},
      {Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, QString(), "S", true, false, false, true},
      {Qt::Key_Z, Qt::MetaModifier | Qt::AltModifier, "z", "z", false, true, true, false},
      {Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)), "Delete", false, false, false, false},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", "Backspace", false, false, false, false},
      {Qt::Key_5, Qt::NoModifier, "5", "5", false, false, false, false},
      {Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)), "Escape", false, false, false, false},
      {Qt::Key_F2, Qt::NoModifier, QString(), "", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyChord chord = keyChordOf(QKeyEvent(QEvent::KeyPress, c.key, c.mods, c.text));
    EXPECT_EQ(chord.key, c.name);
    EXPECT_EQ(chord.ctrl, c.ctrl);
    EXPECT_EQ(chord.meta, c.meta);
    EXPECT_EQ(chord.alt, c.alt);
    EXPECT_EQ(chord.shift, c.shift);
  }
}

// Unlike the chord above, a letter stays lower case with Shift: Ctrl+Shift+Z gives "z", and only
// the shift flag tells redo from undo.
TEST(KeyInputTest, NamesTheKeyForTheEditorsShortcuts) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    const char* name;
    bool ctrl, meta, alt, shift;
  } const cases[] = {
      {Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1a)), "z", true, false, false, false},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(), "z", true, false, false, true},
      {Qt::Key_Y, Qt::MetaModifier | Qt::AltModifier, "y", "y", false, true, true, false},
      {Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1b)), "Escape", false, false, false, false},
      {Qt::Key_Delete, Qt::ShiftModifier, QString(QChar(0x7f)), "Delete", false, false, false, true},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", "Backspace", false, false, false, false},
      {Qt::Key_5, Qt::NoModifier, "5", "", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyInput input = keyInputOf(QKeyEvent(QEvent::KeyPress, c.key, c.mods, c.text));
    EXPECT_EQ(input.key, c.name);
    EXPECT_EQ(input.ctrl, c.ctrl);
    EXPECT_EQ(input.meta, c.meta);
    EXPECT_EQ(input.alt, c.alt);
    EXPECT_EQ(input.shift, c.shift);
    // keyInputOf gets the event alone and no widget, so it has no way to tell that the key came
    // from a text field.
    EXPECT_FALSE(input.fromTextField);
  }
}

// Gives widgets named "editable-text" the accessible role of editable text.
QAccessibleInterface* editableTextRole(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  // Null tells Qt to try the other factories, so other widgets keep their usual accessible
  // interface.
  if (!widget || widget->objectName() != "editable-text") return nullptr;
  // Qt's accessibility cache takes ownership of the interface and deletes it.
  return new QAccessibleWidget(widget, QAccessible::EditableText);
}

TEST(KeyInputTest, TextInputsAndWhatLiesInsideThem) {
  QAccessible::installFactory(editableTextRole);
  QWidget window;
  auto* readOnly = new QLineEdit(&window);
  readOnly->setReadOnly(true);
  auto* spin = new QSpinBox(&window);
  auto* text = new QTextEdit(&window);
  auto* editable = new QWidget(&window);
  // Set before anything asks for the widget's accessible interface: Qt caches the first one it
  // gets, and the factory goes by this name.
  editable->setObjectName("editable-text");
  auto* plain = new QWidget(&window);
  auto* inWidget = new QPushButton(plain);
  // The viewport and the spin box's field are inner parts of a text input and count as one.
  // Read-only fields count too.
  const std::pair<const char*, const QWidget*> textInputs[] = {
      {"line edit", new QLineEdit(&window)},
      {"read-only line edit", readOnly},
      {"text edit", text},
      {"text edit's viewport", text->viewport()},
      {"plain text edit", new QPlainTextEdit(&window)},
      {"combo box", new QComboBox(&window)},
      {"spin box", spin},
      {"spin box's field", spin->findChild<QLineEdit*>()},
      {"editable text role", editable},
  };
  for (const auto& [name, widget] : textInputs) {
    SCOPED_TRACE(name);
    // findChild may give null, and isTextInputWidget(nullptr) is false; this reports the missing
    // widget rather than a wrong answer.
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(isTextInputWidget(widget));
  }
  // The window holds text inputs but is not one itself, so being the parent of a text input is not
  // enough. Null is a valid argument.
  const std::pair<const char*, const QWidget*> others[] = {
      {"window", &window}, {"plain widget", plain}, {"button", inWidget}, {"none", nullptr}};
  for (const auto& [name, widget] : others) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(isTextInputWidget(widget));
  }
  // Factories are registered for the whole process, so this one would otherwise stay active for
  // later tests.
  QAccessible::removeFactory(editableTextRole);
}

}  // namespace
}  // namespace varno
