/*
 * Drives the main window through its AppUi interface and reads the result back from the real
 * widgets, which are looked up by object name. Each test gets its own window, so texts,
 * properties, palettes and visibility start fresh. The dialog requests block until they are
 * answered, so those tests schedule whenModalShown first and its callback presses the buttons from
 * inside the dialog's event loop. Expected Vietnamese texts are UTF-8 literals and go through
 * QString::fromUtf8 before they are compared.
 */
#include "shell/qt/qt_app_ui.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "modal.h"
#include "shell/qt/main_window.h"

namespace varno {
namespace {

using testing::whenModalShown;

class QtAppUiTest : public ::testing::Test {
 protected:
  // findChild matches the object name and the type together, so a widget of another class under
  // the same name counts as missing. The id is added to the failure message because the call site
  // alone would not tell which lookup failed.
  template <class T = QWidget>
  T* element(const char* id) {
    T* found = window.findChild<T*>(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
  }
  QString textOf(const char* id) { return element<QLabel>(id)->text(); }

  MainWindow window;
  // Refers into window, so window must stay declared above it: members are initialised in
  // declaration order.
  AppUi& ui = window.ui();
};

TEST_F(QtAppUiTest, BoundHandlersRunOnClick) {
  int clicks = 0;
  ui.bind(ui_id::kSaveButton, [&] { ++clicks; });
  // The handlers add different amounts, so the sum 11 = 10 + 1 needs one run of each; two runs of
  // the first alone would give 2.
  ui.bind(ui_id::kAboutButton, [&] { clicks += 10; });
  element<QAbstractButton>("save-button")->click();
  element<QAbstractButton>("about-button")->click();
  EXPECT_EQ(clicks, 11);
}

// The title takes a leading asterisk from the dirty flag only. Read-only shows in its indicator
// and leaves the title as it is, which the two read-only rows check with and without unsaved
// changes.
TEST_F(QtAppUiTest, DocumentStateShowsNameChipsAndTitle) {
  struct Case {
    const char* name;
    bool dirty, readOnly;
    const char* title;
  } const cases[] = {
      {"Quy trình.bpmn", true, false, "*Quy trình.bpmn — Varno BPMN"},
      {"Quy trình.bpmn", false, false, "Quy trình.bpmn — Varno BPMN"},
      {"Khóa.bpmn", false, true, "Khóa.bpmn — Varno BPMN"},
      {"Khóa.bpmn", true, true, "*Khóa.bpmn — Varno BPMN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    DocumentState state;
    state.displayName = c.name;
    state.dirty = c.dirty;
    state.readOnly = c.readOnly;
    ui.setDocumentState(state);
    EXPECT_EQ(textOf("document-name"), QString::fromUtf8(c.name));
    // isHidden() rather than isVisible(): the window is never shown in this test, so isVisible()
    // would be false for each child whatever its own state.
    EXPECT_EQ(!element("dirty-indicator")->isHidden(), c.dirty);
    EXPECT_EQ(!element("readonly-indicator")->isHidden(), c.readOnly);
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.title));
  }
}

TEST_F(QtAppUiTest, StatusTextTakesTheColourOfItsTone) {
  struct Case {
    StatusTone tone;
    const char* name;
    QColor colour;
  } const cases[] = {{StatusTone::Error, "error", QColor("#b4232f")},
                     {StatusTone::Success, "success", QColor("#0f766e")},
                     {StatusTone::Neutral, "neutral", QColor("#556276")}};
  // The rows share one window and one text, so each pass also checks that the tone of the row
  // before is replaced even though the text stays the same.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.setDocumentStatus("Đã lưu a.bpmn", c.tone);
    auto* status = element<QLabel>("document-status");
    EXPECT_EQ(status->text(), QString::fromUtf8("Đã lưu a.bpmn"));
    EXPECT_EQ(status->property("tone").toString(), c.name);
    EXPECT_EQ(status->palette().color(QPalette::WindowText), c.colour);
  }
}

TEST_F(QtAppUiTest, BusyDisablesExactlyTheSixCommandButtonsAndTheEditorArea) {
  const QStringList commands = {"new-button",     "open-button",       "save-button",
                                "save-as-button", "export-svg-button", "export-png-button"};
  // Lists by name the disabled buttons of the whole window, so an extra disabled button fails the
  // test just as a missing one does. isEnabled() is also false for a button inside a disabled
  // parent, so a button in the disabled editor area would be listed too.
  const auto disabledButtons = [&] {
    QStringList names;
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
      // A QTabBar enables and disables its arrows by scroll position, so they say nothing about
      // the busy state.
      if (qobject_cast<QTabBar*>(button->parentWidget())) continue;  // the diagram tabs' scroll arrows
      if (!button->isEnabled()) names << button->objectName();
    }
    // findChildren gives the order of the widget tree; both lists are sorted so that only their
    // contents matter.
    names.sort();
    return names;
  };
  ui.setDocumentBusy(true);
  QStringList expected = commands;
  expected.sort();
  EXPECT_EQ(disabledButtons(), expected);
  EXPECT_FALSE(window.editorArea()->isEnabled());
  EXPECT_TRUE(window.editorArea()->property("busy").toBool());
  EXPECT_FALSE(element("busy-shield")->isHidden());
  EXPECT_EQ(element("busy-shield")->cursor().shape(), Qt::WaitCursor);

  // The update check is not one of the six commands, so its handler must still run while the
  // window is busy.
  int checks = 0;
  ui.bind(ui_id::kCheckUpdateButton, [&] { ++checks; });
  QTest::mouseClick(element("check-update-button"), Qt::LeftButton);
  EXPECT_EQ(checks, 1);

  ui.setDocumentBusy(false);
  EXPECT_TRUE(disabledButtons().isEmpty());
  EXPECT_TRUE(window.editorArea()->isEnabled());
  EXPECT_TRUE(element("busy-shield")->isHidden());
}

TEST_F(QtAppUiTest, BusyShieldCoversTheCommandBarAndTheEditor) {
  // Layouts place the widgets when the window is shown; before that the rectangles compared below
  // would not be the final ones.
  window.show();
  ui.setDocumentBusy(true);
  // geometry() is relative to the parent widget, so these rectangles can be compared only while
  // the widgets' parents share one origin.
  const QRect shield = element("busy-shield")->geometry();
  EXPECT_TRUE(shield.contains(element("command-bar")->geometry()));
  EXPECT_TRUE(shield.contains(window.editorArea()->geometry()));
  EXPECT_FALSE(shield.intersects(element("header")->geometry()));
  EXPECT_FALSE(shield.intersects(element("status-bar")->geometry()));
}

// Progress is rounded to a whole percent (41.5 gives 42, 41.4 gives 41) and held to 0–100 (-3
// gives 0, 180 gives 100). A detail follows the text after a dash. A state the window does not
// know gets the same text as "error".
TEST_F(QtAppUiTest, UpdateStateShowsTextDetailAndProgress) {
  struct Case {
    const char* state;
    std::optional<std::string> detail;
    std::optional<double> progress;
    const char* text;
    const char* barText;  // null: the bar is hidden
  } const cases[] = {
      {"available", "1.2.0", std::nullopt, "Cập nhật: có phiên bản mới — 1.2.0", nullptr},
      {"checking", std::nullopt, std::nullopt, "Cập nhật: đang kiểm tra…", nullptr},
      {"downloading", "1.2.0", 41.5, "Cập nhật: đang tải nền… — 1.2.0", "42%"},
      {"downloading", "1.2.0", 41.4, "Cập nhật: đang tải nền… — 1.2.0", "41%"},
      {"downloading", "1.2.0", -3.0, "Cập nhật: đang tải nền… — 1.2.0", "0%"},
      {"downloading", "1.2.0", 180.0, "Cập nhật: đang tải nền… — 1.2.0", "100%"},
      {"ready", "1.2.0", std::nullopt, "Cập nhật: sẵn sàng khởi động lại — 1.2.0", nullptr},
      {"up-to-date", std::nullopt, std::nullopt, "Cập nhật: đang dùng phiên bản mới nhất", nullptr},
      {"offline", std::nullopt, std::nullopt, "Cập nhật: đang ngoại tuyến", nullptr},
      {"something-else", std::nullopt, std::nullopt, "Cập nhật: chưa thể kiểm tra", nullptr},
      {"error", "không thể cài đặt bản cập nhật", std::nullopt,
       "Cập nhật: chưa thể kiểm tra — không thể cài đặt bản cập nhật", nullptr},
      {"idle", std::nullopt, std::nullopt, "Cập nhật: chưa kiểm tra", nullptr},
  };
  auto* bar = element<QProgressBar>("update-progress");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui.setUpdateState(c.state, c.detail, c.progress);
    EXPECT_EQ(textOf("update-status-text"), QString::fromUtf8(c.text));
    // The property keeps the state as it was passed in, even "something-else", whose text is the
    // general one.
    EXPECT_EQ(element("update-status-text")->property("state").toString(), c.state);
    // The "ready" row comes right after the downloads, so it also checks that the bar is hidden
    // again.
    EXPECT_EQ(!bar->isHidden(), c.barText != nullptr);
    if (c.barText) {
      EXPECT_EQ(bar->text(), c.barText);
    }
  }
  const auto colour = [&] { return element("update-status-text")->palette().color(QPalette::WindowText); };
  ui.setUpdateState("error", std::nullopt, std::nullopt);
  EXPECT_EQ(colour(), QColor("#b4232f"));
  // Called after the error on purpose: the error colour must not stay behind.
  ui.setUpdateState("idle", std::nullopt, std::nullopt);
  EXPECT_EQ(colour(), QColor("#556276"));
}

TEST_F(QtAppUiTest, UpdateBannerShowsVersionAndNotes) {
  ui.showUpdateReady("1.2.0", "Sửa lỗi lưu tệp.");
  EXPECT_FALSE(element("update-ready-banner")->isHidden());
  EXPECT_EQ(textOf("update-ready-title"), QString::fromUtf8("Varno BPMN 1.2.0 đã tải xong"));
  EXPECT_EQ(textOf("update-ready-notes"), QString::fromUtf8("Sửa lỗi lưu tệp."));
  // The banner is still up here, so the second call must replace the notes of the first.
  ui.showUpdateReady("1.3.0", "");
  EXPECT_EQ(textOf("update-ready-notes"), QString::fromUtf8("Lưu công việc trước khi khởi động lại."));
  ui.hideUpdateReady();
  EXPECT_TRUE(element("update-ready-banner")->isHidden());
}

// The dialog stays a child of the window after it closes. Save is asked first and last with other
// answers in between, so an answer left over from an earlier round would show.
TEST_F(QtAppUiTest, DirtyDecisionAnswersTheButtonAndCancelOnEscape) {
  struct Case {
    const char* button;  // null: Escape
    DirtyDecision answer;
  } const cases[] = {{"dirty-save-button", DirtyDecision::Save},
                     {nullptr, DirtyDecision::Cancel},
                     {"dirty-discard-button", DirtyDecision::Discard},
                     {"dirty-cancel-button", DirtyDecision::Cancel},
                     {"dirty-save-button", DirtyDecision::Save}};
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "Escape");
    QString message;
    bool cancelFocused = false;
    // Must be scheduled before requestDirtyDecision, which does not return until the dialog is
    // answered. The captured locals outlive the callback because it runs during that call.
    whenModalShown([&](QWidget& dialog) {
      EXPECT_EQ(dialog.objectName(), "dirty-dialog");
      message = dialog.findChild<QLabel*>("dirty-dialog-message")->text();
      // With the focus on Cancel, pressing Space as soon as the dialog opens does not discard the
      // changes.
      cancelFocused = dialog.focusWidget() == dialog.findChild<QWidget*>("dirty-cancel-button");
      if (c.button) {
        dialog.findChild<QPushButton*>(c.button)->click();
      } else {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      }
    });
    EXPECT_EQ(ui.requestDirtyDecision("Quy trình.bpmn", "mở tệp khác"), c.answer);
    EXPECT_EQ(message, QString::fromUtf8(
                           "“Quy trình.bpmn” có thay đổi chưa lưu. Bạn muốn lưu trước khi mở tệp khác?"));
    EXPECT_TRUE(cancelFocused);
    EXPECT_FALSE(element("dirty-dialog")->isVisible());
  }
}

TEST_F(QtAppUiTest, AboutShowsTheVersionOnceAndCloses) {
  window.show();
  ui.setVersion("không xác định");
  bool shown = false;
  bool nested = false;
  // A second request while the dialog is open returns at once; a nested dialog would be closed
  // by this timer.
  QTimer safety;
  safety.setSingleShot(true);
  // Runs only if the second showAbout() opened a dialog of its own and is waiting in it. Closing
  // that dialog lets the test go on and fail instead of hanging.
  QObject::connect(&safety, &QTimer::timeout, [&] {
    nested = true;
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  whenModalShown([&](QWidget& dialog) {
    // Kept for the check after showAbout(): if no dialog had come up, none of the expectations in
    // this callback would have run.
    shown = dialog.objectName() == "about-dialog";
    EXPECT_EQ(dialog.findChild<QLabel*>("about-version")->text(), QString::fromUtf8("không xác định"));
    EXPECT_LE(dialog.width(), 520);
    safety.start(2000);
    ui.showAbout();
    safety.stop();
    EXPECT_FALSE(nested);
    dialog.findChild<QPushButton*>("about-close-button")->click();
  });
  ui.showAbout();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(element("about-dialog")->isVisible());
  EXPECT_FALSE(nested);
}

}  // namespace
}  // namespace varno
