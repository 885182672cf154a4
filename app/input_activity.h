#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace varno {

// Notes when the user last pressed a key, clicked, moved the pointer or turned the wheel
// anywhere in the application, so that background work can wait for a pause.
class InputActivity : public QObject {
  Q_OBJECT
 public:
  // Watches every event of the application until it is destroyed.
  InputActivity();
  ~InputActivity() override;

  // True when the last input came less than `ms` milliseconds ago.
  bool within(qint64 ms) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QElapsedTimer sinceInput_;
};

}  // namespace varno
