#include "shell/qt/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include "modal.h"
#include "shell/qt/brand_mark.h"
#include "shell/qt/qt_app_ui.h"
#include "shell/qt/qt_text.h"
#include "editor/qt/key_input.h"

namespace varno {
namespace {

struct ElementCase {
  const char* id;
  const char* text;     // label or button text; null: not checked
  const char* tooltip;  // null: not checked
};

constexpr ElementCase kElements[] = {
    {"brand-name", "Varno BPMN", nullptr},
    {"brand-edition", "Windows beta", nullptr},
    {"document-name", "Chưa đặt tên.bpmn", nullptr},
    {"dirty-indicator", "Chưa lưu", nullptr},
    {"readonly-indicator", "Chỉ đọc", nullptr},
    {"check-update-button", "Kiểm tra cập nhật", "Kiểm tra cập nhật"},
    {"about-button", "Giới thiệu", "Giới thiệu Varno BPMN"},
    {"new-button", "Tạo mới", "Tạo mới (Ctrl+N)"},
    {"open-button", "Mở tệp", "Mở tệp (Ctrl+O)"},
    {"save-button", "Lưu", "Lưu (Ctrl+S)"},
    {"save-as-button", "Lưu thành", "Lưu thành tệp mới (Ctrl+Shift+S)"},
    {"export-svg-button", "Xuất SVG", "Xuất SVG"},
    {"export-png-button", "Xuất PNG", "Xuất PNG"},
    {"update-ready-title", "Bản cập nhật đã sẵn sàng", nullptr},
    {"update-ready-notes", "Lưu công việc trước khi khởi động lại.", nullptr},
    {"restart-update-button", "Khởi động lại để cập nhật", nullptr},
    {"dismiss-update-button", "Để sau", nullptr},
    {"document-status", "Sẵn sàng", nullptr},
    {"update-status-text", "Cập nhật: chưa kiểm tra", nullptr},
    {"dirty-dialog-title", "Lưu thay đổi?", nullptr},
    {"dirty-dialog-message", "Tài liệu có thay đổi chưa được lưu.", nullptr},
    {"dirty-save-button", "Lưu", nullptr},
    {"dirty-discard-button", "Bỏ thay đổi", nullptr},
    {"dirty-cancel-button", "Hủy", nullptr},
    {"about-dialog-title", "Varno BPMN", nullptr},
    {"about-version", "0.1.0-beta.1", nullptr},
    {"about-description", "Trình biên tập BPMN 2.0 độc lập. Ứng dụng không thực thi workflow.", nullptr},
    {"about-warning",
     "Bản beta chưa có chữ ký Authenticode và Windows có thể cảnh báo nhà phát hành không xác định.",
     nullptr},
    {"about-site-link", "varno.dev", "https://varno.dev"},
    {"about-tools-link", "tools.varno.dev", "https://tools.varno.dev"},
    {"about-close-button", "Đóng", nullptr},
};

QString textOf(const QWidget& widget) {
  if (auto* label = qobject_cast<const QLabel*>(&widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(&widget)) return button->text();
  return {};
}

TEST(MainWindowTest, EveryElementHasItsTextAndTooltip) {
  MainWindow window;
  for (const ElementCase& c : kElements) {
    SCOPED_TRACE(c.id);
    auto* widget = window.findChild<QWidget*>(c.id);
    ASSERT_NE(widget, nullptr);
    if (c.text) {
      EXPECT_EQ(textOf(*widget), QString::fromUtf8(c.text));
    }
    if (c.tooltip) {
      EXPECT_EQ(widget->toolTip(), QString::fromUtf8(c.tooltip));
    }
  }
  for (std::string_view id : kRequiredUiIds) {
    SCOPED_TRACE(std::string(id));
    EXPECT_NE(window.findChild<QWidget*>(qs(id)), nullptr);
  }
}

TEST(MainWindowTest, StartsWithItsTitleSizeNamesAndHiddenParts) {
  MainWindow window;
  EXPECT_EQ(window.objectName(), "main");
  EXPECT_EQ(window.windowTitle(), "Varno BPMN");
  EXPECT_EQ(window.size(), QSize(1360, 860));
  EXPECT_EQ(window.minimumSize(), QSize(1024, 720));
  EXPECT_EQ(window.editorArea()->accessibleName(), QString::fromUtf8("Không gian làm việc BPMN"));
  EXPECT_EQ(window.findChild<QWidget*>("command-bar")->accessibleName(), QString::fromUtf8("Lệnh tài liệu"));
  EXPECT_EQ(window.findChild<QWidget*>("file-group")->accessibleName(), QString::fromUtf8("Tệp"));
  EXPECT_EQ(window.findChild<QWidget*>("export-group")->accessibleName(), QString::fromUtf8("Xuất sơ đồ"));
  EXPECT_EQ(window.findChild<QWidget*>("brand")->accessibleName(), "Varno BPMN");
  for (const char* hidden :
       {"dirty-indicator", "readonly-indicator", "update-ready-banner", "update-progress"}) {
    SCOPED_TRACE(hidden);
    EXPECT_TRUE(window.findChild<QWidget*>(hidden)->isHidden());
  }
  auto* progress = window.findChild<QProgressBar*>("update-progress");
  EXPECT_EQ(progress->width(), 120);
  EXPECT_EQ(progress->text(), "0%");

  struct Variant {
    const char* id;
    const char* variant;
  };
  for (const Variant& v :
       {Variant{"new-button", "primary"}, Variant{"open-button", "secondary"},
        Variant{"save-as-button", "secondary"}, Variant{"export-png-button", "quiet"},
        Variant{"restart-update-button", "primary"}, Variant{"dismiss-update-button", "quiet"},
        Variant{"dirty-save-button", "primary"}, Variant{"dirty-discard-button", "danger"},
        Variant{"dirty-cancel-button", "secondary"}, Variant{"about-close-button", "primary"}}) {
    SCOPED_TRACE(v.id);
    auto* button = window.findChild<QPushButton*>(v.id);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("variant").toString(), v.variant);
    EXPECT_GE(button->sizeHint().height(), 36);
  }
}

TEST(MainWindowTest, ABindingOverAWindowLackingAnElementNamesIt) {
  for (std::string_view id : kRequiredUiIds) {
    SCOPED_TRACE(std::string(id));
    MainWindow window;
    window.findChild<QWidget*>(qs(id))->setObjectName("renamed");
    try {
      QtAppUi ui(window);
      ADD_FAILURE() << "no error";
    } catch (const MissingUiElement& error) {
      EXPECT_EQ(std::string(error.what()), "Missing required UI element: " + std::string(id));
    }
  }
  MainWindow window;
  try {
    window.ui().bind("no-such-button", [] {});
    ADD_FAILURE() << "no error";
  } catch (const MissingUiElement& error) {
    EXPECT_STREQ(error.what(), "Missing required UI element: no-such-button");
  }
}

TEST(MainWindowTest, TheCanvasGoesIntoTheEditorAreaWithItsNames) {
  MainWindow window;
  QPointer<QWidget> first = new QWidget();
  window.setCanvas(first);
  EXPECT_EQ(first->parentWidget(), window.editorArea());
  EXPECT_EQ(first->objectName(), "canvas");
  EXPECT_EQ(first->accessibleName(), QString::fromUtf8("Trình biên tập sơ đồ BPMN"));
  auto* second = new QWidget();
  window.setCanvas(second);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(window.findChild<QWidget*>("canvas"), second);
}

TEST(MainWindowTest, ClosesOnlyWhenTheHandlerAgrees) {
  MainWindow window;
  bool allow = false;
  int asked = 0;
  window.setCloseHandler([&] {
    ++asked;
    return allow;
  });
  window.show();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  allow = true;
  EXPECT_TRUE(window.close());
  EXPECT_EQ(asked, 2);
}

TEST(MainWindowTest, NarrowWindowsShrinkTheButtonsSidePadding) {
  MainWindow window;
  window.show();
  auto* save = window.findChild<QPushButton*>("save-button");
  const int wide = save->sizeHint().width();
  window.resize(1100, 800);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() == 1100; }));
  EXPECT_TRUE(save->property("compact").toBool());
  EXPECT_EQ(save->sizeHint().width(), wide - 12);
  window.resize(1200, 800);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.width() == 1200; }));
  EXPECT_EQ(save->sizeHint().width(), wide);
}

TEST(MainWindowTest, AboutLinksCarryTheirAddressAndGoToTheLinkHandler) {
  MainWindow window;
  std::vector<std::string> opened;
  window.setLinkHandler([&](const std::string& url) { opened.push_back(url); });
  for (const char* id : {"about-site-link", "about-tools-link"}) {
    auto* link = window.findChild<QPushButton*>(id);
    ASSERT_NE(link, nullptr);
    link->click();
    EXPECT_EQ(link->property("data-external-url").toString().toStdString(), opened.back());
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"https://varno.dev", "https://tools.varno.dev"}));
}

TEST(BrandMarkTest, PaintsTheGreenTileWithTheWhiteRoute) {
  const QImage mark = brandMarkPixmap(170).toImage();
  EXPECT_EQ(mark.pixelColor(1, 1).alpha(), 0);                    // outside the rounded corner
  EXPECT_EQ(mark.pixelColor(20, 120), QColor(0x0f, 0x8f, 0x6f));  // the tile
  EXPECT_EQ(mark.pixelColor(85, 124), QColor(Qt::white));         // the bottom of the V
  EXPECT_EQ(mark.pixelColor(44, 48), QColor(0x0f, 0x8f, 0x6f));   // inside the start circle
  EXPECT_EQ(mark.pixelColor(44, 33), QColor(Qt::white));          // on the start circle's ring
  EXPECT_EQ(mark.pixelColor(120, 62), QColor(Qt::white));         // the arrow head
}

// A text field with a use of its own for Ctrl+S.
class ClaimingLineEdit : public QLineEdit {
 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_S && event->modifiers() == Qt::ControlModifier) return event->accept();
    QLineEdit::keyPressEvent(event);
  }
};

// A window with a canvas and text fields whose key handlers log what reaches them, in order:
// the page's key handler ("key Delete", "key Delete text" when typed into a text input; presses
// of the modifier keys themselves left out), its cut handler ("cut", "cut text") and the file
// commands ("Save", "SaveAs", "New", "Open").
class WindowKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    canvas = new QWidget();
    canvas->setFocusPolicy(Qt::StrongFocus);
    window.setCanvas(canvas);
    field = new QLineEdit(QStringLiteral("abc"), window.centralWidget());
    claiming = new ClaimingLineEdit();
    claiming->setParent(window.centralWidget());
    window.installShellKeys([] { return false; }, [this](DocumentCommand c) { log.push_back(nameOf(c)); });
    window.setPageKeyHandler([this](QKeyEvent* event, bool fromTextField) {
      const int key = event->key();
      const bool modifier = key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta;
      if (!modifier) log.push_back("key " + keyInputOf(*event).key + (fromTextField ? " text" : ""));
      return pageTakes;
    });
    window.setPageCutHandler([this](bool fromTextField) {
      log.push_back(fromTextField ? "cut text" : "cut");
      return true;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }

  static std::string nameOf(DocumentCommand command) {
    switch (command) {
      case DocumentCommand::New: return "New";
      case DocumentCommand::Open: return "Open";
      case DocumentCommand::Save: return "Save";
      case DocumentCommand::SaveAs: return "SaveAs";
      default: return "other";
    }
  }
  QWidget* target(const std::string& name) {
    if (name == "canvas") return canvas;
    if (name == "field") return field;
    if (name == "claiming") return claiming;
    return window.findChild<QWidget*>(QString::fromStdString(name));
  }

  MainWindow window;
  QWidget* canvas = nullptr;
  QLineEdit* field = nullptr;
  QLineEdit* claiming = nullptr;
  bool pageTakes = false;
  std::vector<std::string> log;
};

TEST_F(WindowKeysTest, ThePageThenTheFileShortcutsGetWhatTheFocusedWidgetLeaves) {
  struct Case {
    const char* focus;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    bool pageTakes;
    std::vector<std::string> log;
  } const cases[] = {
      {"save-button", Qt::Key_Delete, Qt::NoModifier, true, {"key Delete"}},
      {"save-button", Qt::Key_S, Qt::ControlModifier, false, {"key s", "Save"}},
      {"new-button", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false, {"key s", "SaveAs"}},
      {"canvas", Qt::Key_O, Qt::ControlModifier, false, {"key o", "Open"}},
      // The page's handlers come before the file shortcuts.
      {"canvas", Qt::Key_S, Qt::ControlModifier, true, {"key s"}},
      // A text field keeps the keys it uses, and the page learns where the others come from.
      {"field", Qt::Key_Backspace, Qt::NoModifier, true, {}},
      {"field", Qt::Key_Escape, Qt::NoModifier, false, {"key Escape text"}},
      {"field", Qt::Key_N, Qt::ControlModifier, false, {"key n text", "New"}},
      {"claiming", Qt::Key_S, Qt::ControlModifier, false, {}},
      // A cut request the page's key handler leaves goes to its cut handler.
      {"save-button", Qt::Key_Delete, Qt::ShiftModifier, false, {"key Delete", "cut"}},
      {"save-button", Qt::Key_Delete, Qt::ShiftModifier, true, {"key Delete"}},
      {"save-button", Qt::Key_Q, Qt::ControlModifier, false, {"key q"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + " " + QKeySequence(c.key | c.mods).toString().toStdString());
    QWidget* focus = target(c.focus);
    ASSERT_NE(focus, nullptr);
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    log.clear();
    pageTakes = c.pageTakes;
    QTest::keyClick(focus, c.key, c.mods);
    EXPECT_EQ(log, c.log);
  }
  EXPECT_EQ(field->text(), "ab") << "the field edited its own text";
}

TEST_F(WindowKeysTest, FileShortcutsTakeTheirKeysFromShortcutsOfTheWindow) {
  int fired = 0;
  auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &window);
  QObject::connect(shortcut, &QShortcut::activated, [&fired] { ++fired; });
  window.findChild<QWidget*>("open-button")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(log, (std::vector<std::string>{"key s", "Save"}));
  EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace varno
