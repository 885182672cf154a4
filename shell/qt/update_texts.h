#pragma once

#include <array>
#include <string>
#include <string_view>

// The update status line's texts, one per state of the update checks.
namespace varno::update_text {

struct StateText {
  std::string_view state;
  std::string_view text;
};

inline constexpr std::array<StateText, 8> kStateTexts = {{
    {"idle", "Cập nhật: chưa kiểm tra"},
    {"checking", "Cập nhật: đang kiểm tra…"},
    {"available", "Cập nhật: có phiên bản mới"},
    {"downloading", "Cập nhật: đang tải nền…"},
    {"ready", "Cập nhật: sẵn sàng khởi động lại"},
    {"up-to-date", "Cập nhật: đang dùng phiên bản mới nhất"},
    {"offline", "Cập nhật: đang ngoại tuyến"},
    {"error", "Cập nhật: chưa thể kiểm tra"},
}};

// The text of an update state; the text of "error" for a state it does not know.
std::string_view stateText(std::string_view state);

// The status line for a state: its text, then " — " and the detail when the detail is not empty.
std::string statusLine(std::string_view state, std::string_view detail);

}  // namespace varno::update_text
