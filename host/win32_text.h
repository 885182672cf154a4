#pragma once
// windows.h as the host's Win32 code includes it (lean, without the min and max macros), and
// UTF-8 path text for the Win32 wide-character calls (Windows only).
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace varno {

// UTF-8 path text as UTF-16; none for ill-formed text or a NUL byte, which would cut the path short.
inline std::optional<std::wstring> widen(std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                         static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                          wide.data(), length) != length) {
    return std::nullopt;
  }
  return wide;
}

}  // namespace varno

#endif  // _WIN32
