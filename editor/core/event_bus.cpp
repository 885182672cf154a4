/*
 * Keeps a list of shared handlers per event name and calls them in turn before fire returns. The
 * operation that on answers holds the bus by plain pointer and the handler weakly: it must not run
 * after the bus is gone, and it does not keep the handler alive.
 */
#include "editor/core/event_bus.h"

#include <algorithm>

namespace varno {

std::function<void()> EventBus::on(std::string_view name, Handler handler) {
  if (!handler) return [] {};
  auto& list = handlers_[std::string(name)];
  // Handlers are compared by pointer, so the same function wrapped twice counts as two handlers.
  if (std::find(list.begin(), list.end(), handler) == list.end()) list.push_back(handler);
  std::string key(name);
  return [this, key, weak = std::weak_ptr<const HandlerFunction>(handler)] {
    if (auto h = weak.lock()) off(key, h);
  };
}

std::function<void()> EventBus::on(std::string_view name, HandlerFunction function) {
  return on(name, std::make_shared<const HandlerFunction>(std::move(function)));
}

void EventBus::off(std::string_view name, const Handler& handler) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), handler), list.end());
}

void EventBus::fire(std::string_view name, const EventPayload& payload) {
  auto it = handlers_.find(name);
  if (it == handlers_.end()) return;
  // A copy, so handlers may register or unregister while the event runs.
  const std::vector<Handler> current = it->second;
  // The copy shares ownership, so a handler unregistered midway stays alive and is still called in
  // this round.
  for (const Handler& handler : current) (*handler)(payload);
}

std::size_t EventBus::handlerCount(std::string_view name) const {
  auto it = handlers_.find(name);
  return it == handlers_.end() ? 0 : it->second.size();
}

}  // namespace varno
