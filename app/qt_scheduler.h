#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include "shell/scheduler.h"

namespace varno {

// Runs posted work from the Qt event loop, after the event being handled, in posting order.
class QtScheduler : public Scheduler {
 public:
  void post(std::function<void()> task) override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
  }
};

}  // namespace varno
