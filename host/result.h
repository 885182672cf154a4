#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace varno {

// The Vietnamese message a failed host command answers with.
struct Failure {
  std::string message;
};

// A failure carrying `message`.
inline Failure fail(std::string message) { return Failure{std::move(message)}; }

// A host command's answer: its value or the user's message, never both.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  // True when the command succeeded.
  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only valid when ok().
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The message; only valid when !ok().
  const std::string& error() const { return std::get<1>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

// A host operation that answers nothing on success or the user's message.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  // True when the operation succeeded.
  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }

  // The message; only valid when !ok().
  const std::string& error() const { return failure_->message; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace varno
