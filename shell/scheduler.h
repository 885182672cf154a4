#pragma once

#include <functional>

namespace varno {

// Runs work after the event being handled: the window layer posts it to its event loop, tests
// run it when they choose.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Queues `task` to run once, after the current event, in the order of posting.
  virtual void post(std::function<void()> task) = 0;
};

}  // namespace varno
