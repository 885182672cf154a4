/*
 * Keeps one timer that an application-wide event filter restarts on each key, pointer, wheel or
 * input-method event.
 */
#include "app/input_activity.h"

#include <QCoreApplication>
#include <QEvent>

namespace varno {

InputActivity::InputActivity() { QCoreApplication::instance()->installEventFilter(this); }

InputActivity::~InputActivity() {
  // The application object may already be gone, and then there is no filter to remove.
  if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

// Before the first input the timer is invalid, which counts as no recent input.
bool InputActivity::within(qint64 ms) const { return sinceInput_.isValid() && sinceInput_.elapsed() < ms; }

bool InputActivity::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
      sinceInput_.start();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace varno
