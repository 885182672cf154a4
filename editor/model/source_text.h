#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace varno {

// The text a model was read from. Copies of a model and the history's snapshots share one
// string, so keeping it costs nothing per copy and telling whether it changed is a pointer test;
// changing it makes a string of its own.
class SourceText {
 public:
  SourceText() = default;
  SourceText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}  // NOLINT
  SourceText(const char* text) : SourceText(std::string(text)) {}                                  // NOLINT
  explicit SourceText(std::shared_ptr<const std::string> shared) : text_(std::move(shared)) {}

  std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }
  // The shared string, or none for an empty text never set.
  const std::shared_ptr<const std::string>& shared() const { return text_; }

  SourceText& operator+=(std::string_view more) {
    std::string text(view());
    text += more;
    text_ = std::make_shared<const std::string>(std::move(text));
    return *this;
  }

  friend bool operator==(const SourceText& a, const SourceText& b) {
    return a.text_ == b.text_ || a.view() == b.view();
  }
  friend bool operator==(const SourceText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SourceText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SourceText& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const SourceText& text) { return out << text.view(); }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace varno
