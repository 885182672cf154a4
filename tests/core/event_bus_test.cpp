#include "editor/core/event_bus.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace varno {
namespace {

TEST(EventBus, HandlersRunInRegistrationOrderWithTheSamePayload) {
  EventBus bus;
  std::vector<std::string> calls;
  bus.on("shape.added", [&](const EventPayload& p) { calls.push_back("a" + *p.get<std::string>("id")); });
  bus.on("shape.added", [&](const EventPayload& p) { calls.push_back("b" + *p.get<std::string>("id")); });
  bus.on("other", [&](const EventPayload&) { calls.push_back("other"); });
  bus.fire("shape.added", {{"id", std::string("task_1")}});
  EXPECT_EQ(calls, (std::vector<std::string>{"atask_1", "btask_1"}));
}

TEST(EventBus, AHandlerRegisteredTwiceIsHeldOnceAndUnregistersByItsOperation) {
  EventBus bus;
  int calls = 0;
  auto handler = std::make_shared<const EventBus::HandlerFunction>([&](const EventPayload&) { ++calls; });
  auto unregister = bus.on("history.changed", handler);
  bus.on("history.changed", handler);
  EXPECT_EQ(bus.handlerCount("history.changed"), 1u);
  bus.fire("history.changed");
  EXPECT_EQ(calls, 1);
  unregister();
  bus.fire("history.changed");
  EXPECT_EQ(calls, 1);
  unregister();  // a second call changes nothing
  bus.off("never.registered", handler);
  EXPECT_EQ(bus.handlerCount("history.changed"), 0u);
}

TEST(EventBus, AFailingHandlerStopsTheRestAndReachesTheCaller) {
  EventBus bus;
  std::vector<int> calls;
  bus.on("e", [&](const EventPayload&) { calls.push_back(1); });
  bus.on("e", [&](const EventPayload&) { throw std::runtime_error("boom"); });
  bus.on("e", [&](const EventPayload&) { calls.push_back(3); });
  EXPECT_THROW(bus.fire("e"), std::runtime_error);
  EXPECT_EQ(calls, std::vector<int>{1});
}

TEST(EventBus, PayloadKeepsMembersInTheOrderTheyWereSet) {
  EventPayload payload{{"canUndo", true}, {"canRedo", false}};
  payload.set("reason", std::string("shape.move")).set("canUndo", false);
  EXPECT_EQ(payload.names(), (std::vector<std::string>{"canUndo", "canRedo", "reason"}));
  EXPECT_FALSE(*payload.get<bool>("canUndo"));
  EXPECT_EQ(payload.get<double>("reason"), nullptr);  // another type
  EXPECT_EQ(payload.get<bool>("missing"), nullptr);
  bool empty = false;
  EventBus bus;
  bus.on("connect.cancel", [&](const EventPayload& p) { empty = p.empty(); });
  bus.fire("connect.cancel");
  EXPECT_TRUE(empty);
}

TEST(EventBus, HandlersMayUnregisterThemselvesWhileAnEventRuns) {
  EventBus bus;
  int first = 0;
  int second = 0;
  std::function<void()> unregister;
  unregister = bus.on("e", [&](const EventPayload&) {
    ++first;
    unregister();
  });
  bus.on("e", [&](const EventPayload&) { ++second; });
  bus.fire("e");
  bus.fire("e");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
}  // namespace varno
