#pragma once

#include <QString>
#include <string_view>

namespace varno {

// A UTF-8 text as a QString.
inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace varno
