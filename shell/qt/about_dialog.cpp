/*
 * Builds the About card from top to bottom and wires its buttons; no address is opened here. A
 * click on a link passes its address to the handler given to setLinkHandler(), and does nothing
 * while there is no handler. The close button accepts the dialog, and each showing puts the focus
 * back on that button.
 */
#include "shell/qt/about_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/link_policy.h"
#include "shell/qt/brand_mark.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/window_style.h"
#include "shell/texts.h"

namespace varno {

namespace {

QLabel* centredLabel(const QString& text, const char* id, QWidget* parent, bool wrap = false) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(id);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(wrap);
  return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : CardDialog(parent, 480) {
  setObjectName("about-dialog");
  setWindowTitle(qs(shell_text::kAboutTitle));
  setAccessibleName(qs(shell_text::kAboutTitle));

  auto* mark = new BrandMark(56, this);
  auto* title = centredLabel(qs(shell_text::kAboutTitle), "about-dialog-title", this);

  // "Phiên bản " and the version in bold, as one centred line.
  auto* versionLine = new QHBoxLayout();
  versionLine->setSpacing(0);
  // The line's layout has no spacing, so the gap before the version comes from the prefix's own
  // text. Its spaces become no-break spaces (U+00A0), the one at the end included.
  auto* prefix = new QLabel(qs(shell_text::kVersionPrefix).replace(' ', QChar(0x00A0)), this);
  prefix->setObjectName("about-version-prefix");
  auto* version = new QLabel(qs(shell_text::kInitialVersion), this);
  version->setObjectName("about-version");
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  versionLine->addStretch(1);
  versionLine->addWidget(prefix);
  versionLine->addWidget(version);
  versionLine->addStretch(1);

  // These two texts wrap because the card's width is fixed at 480 pixels; a longer text makes the
  // card taller, not wider.
  auto* description = centredLabel(qs(shell_text::kAboutDescription), "about-description", this, true);
  auto* warning = centredLabel(qs(shell_text::kAboutSigningWarning), "about-warning", this, true);
  warning->setAccessibleName(warning->text());

  auto* links = new QHBoxLayout();
  links->setSpacing(8);
  links->addStretch(1);
  const struct {
    const char* id;
    std::string_view url;
    std::string_view label;
  } kLinks[] = {{"about-site-link", kMakerSiteUrl, kMakerSiteLabel},
                {"about-tools-link", kToolsServerUrl, kToolsServerLabel}};
  for (const auto& link : kLinks) {
    auto* button = makeButton(qs(link.label), "link", this);
    button->setObjectName(link.id);
    button->setProperty("data-external-url", qs(link.url));
    button->setToolTip(qs(link.url));
    button->setCursor(Qt::PointingHandCursor);
    // The lambda holds its own copy of the address, since it lives on after the loop. It reads
    // `linkHandler_` at the click, so a handler set or replaced after construction is the one
    // called.
    connect(button, &QPushButton::clicked, this, [this, url = std::string(link.url)] {
      if (linkHandler_) linkHandler_(url);
    });
    links->addWidget(button);
  }
  links->addStretch(1);

  auto* close = makeButton(qs(shell_text::kAboutCloseLabel), "primary", this);
  close->setObjectName("about-close-button");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // As the default button it also answers Enter when no other button has the focus.
  close->setDefault(true);
  close_ = close;
  auto* closeRow = new QHBoxLayout();
  closeRow->addStretch(1);
  closeRow->addWidget(close);
  closeRow->addStretch(1);

  cardLayout()->addWidget(mark, 0, Qt::AlignHCenter);
  cardLayout()->addWidget(title);
  cardLayout()->addLayout(versionLine);
  cardLayout()->addWidget(description);
  cardLayout()->addWidget(warning);
  cardLayout()->addLayout(links);
  cardLayout()->addLayout(closeRow);
}

// The focus is set at each showing because the dialog object is reused: otherwise it could open
// again with the focus on the link that was clicked last.
void AboutDialog::showEvent(QShowEvent* event) {
  CardDialog::showEvent(event);
  close_->setFocus(Qt::OtherFocusReason);
}

void AboutDialog::setLinkHandler(std::function<void(const std::string& url)> handler) {
  linkHandler_ = std::move(handler);
}

}  // namespace varno
