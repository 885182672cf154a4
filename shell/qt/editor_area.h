#pragma once

#include <QFrame>
#include <string_view>
#include <vector>

#include "editor/core/diagram_switch.h"

class QTabBar;

namespace varno {

// The object name and accessible name of the tabs that switch between a file's diagrams.
inline constexpr std::string_view kDiagramSwitcherObjectName = "diagram-switcher";
inline constexpr std::string_view kDiagramSwitcherName = "Sơ đồ trong tệp";

// The region that holds the editor: a white card with rounded corners and a light shadow,
// with the editor widget inset inside the card, and below it the tabs of the document's
// diagrams.
class EditorArea : public QFrame {
  Q_OBJECT

 public:
  explicit EditorArea(QWidget* parent = nullptr);

  // Puts `content` into the card, replacing (and deleting) the earlier content.
  void setContent(QWidget* content);
  // The widget in the card; null when there is none.
  QWidget* content() const { return content_; }

  // The tabs below the editor, one per diagram of the document.
  QTabBar* diagramSwitcher() const { return switcher_; }
  // Shows a tab for each diagram with its label, the shown one current; hides the tabs when the
  // document holds fewer than two diagrams. Emits nothing.
  void showDiagrams(const std::vector<DiagramChoice>& diagrams);

 signals:
  // The user chose the tab of the diagram of this plane (a click, or the arrow keys).
  void diagramChosen(const QString& planeId);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_ = nullptr;
  QTabBar* switcher_ = nullptr;
};

}  // namespace varno
