#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varno {

// The named members of an event, in the order they were set. Element and flow members hold
// `const ElementRecord*` / `const FlowRecord*` pointing at the live records (nullptr for none);
// ids are strings, id lists `std::vector<std::string>`, flags `bool`, numbers `double`.
class EventPayload {
 public:
  EventPayload() = default;
  EventPayload(std::initializer_list<std::pair<std::string, std::any>> members) {
    for (auto& [name, value] : members) set(name, value);
  }

  // Sets a member; a new name goes to the end, an existing one keeps its place.
  EventPayload& set(std::string_view name, std::any value) {
    for (auto& m : members_) {
      if (m.first == name) {
        m.second = std::move(value);
        return *this;
      }
    }
    members_.emplace_back(std::string(name), std::move(value));
    return *this;
  }
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // The member as T, or nothing when it is absent or of another type.
  template <typename T>
  const T* get(std::string_view name) const {
    const std::any* value = find(name);
    return value ? std::any_cast<T>(value) : nullptr;
  }
  // Member names in order.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& m : members_) out.push_back(m.first);
    return out;
  }
  bool empty() const { return members_.empty(); }

 private:
  const std::any* find(std::string_view name) const {
    for (const auto& m : members_)
      if (m.first == name) return &m.second;
    return nullptr;
  }
  std::vector<std::pair<std::string, std::any>> members_;
};

// Named events with synchronous handlers called in registration order.
class EventBus {
 public:
  using HandlerFunction = std::function<void(const EventPayload&)>;
  using Handler = std::shared_ptr<const HandlerFunction>;

  // Registers a handler (held once per name however often it is registered); answers an
  // operation that unregisters it again.
  std::function<void()> on(std::string_view name, Handler handler);
  // Wraps a plain function into a new handler and registers it.
  std::function<void()> on(std::string_view name, HandlerFunction function);
  // Unregisters; unknown names and handlers are ignored.
  void off(std::string_view name, const Handler& handler);
  // Calls every handler of the name with the payload; a handler's exception stops the rest
  // and reaches the caller.
  void fire(std::string_view name, const EventPayload& payload = {});
  // Number of handlers registered under the name.
  std::size_t handlerCount(std::string_view name) const;

 private:
  std::map<std::string, std::vector<Handler>, std::less<>> handlers_;
};

}  // namespace varno
