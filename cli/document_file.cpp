#include "cli/document_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace varno::cli {

namespace {

DocumentFile refuse(std::string_view message) { return DocumentFile{std::nullopt, std::string(message)}; }

}  // namespace

bool isStrictUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // no overlong forms
      if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // no overlong forms
      if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (i + length > n) return false;
    if (p[i + 1] < low || p[i + 1] > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

std::optional<std::string_view> documentTextProblem(std::string_view bytes) {
  if (bytes.size() > kMaxDocumentBytes) return kTooLargeMessage;
  if (!isStrictUtf8(bytes)) return kNotUtf8Message;
  if (bytes.find('\0') != std::string_view::npos) return kNulMessage;
  return std::nullopt;
}

DocumentFile readDocumentFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path canonical = fs::canonical(fs::path(path), error);
  if (error || path.empty()) return refuse(kFileMissingMessage);
  const fs::file_status status = fs::status(canonical, error);
  if (error) return refuse(kCannotReadMessage);
  if (!fs::is_regular_file(status)) return refuse(kNotAFileMessage);
  const std::uintmax_t size = fs::file_size(canonical, error);
  if (error) return refuse(kCannotReadInfoMessage);
  if (size > kMaxDocumentBytes) return refuse(kTooLargeMessage);

  std::ifstream in(canonical, std::ios::binary);
  if (!in) return refuse(kCannotOpenMessage);
  // Read to the end but never more than one byte past the limit, so a file that grew since its
  // size was taken is still caught.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size) + 1);
  char chunk[64 * 1024];
  while (bytes.size() <= kMaxDocumentBytes) {
    const std::size_t wanted = std::min(sizeof chunk, kMaxDocumentBytes + 1 - bytes.size());
    in.read(chunk, static_cast<std::streamsize>(wanted));
    if (in.bad()) return refuse(kCannotReadMessage);
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (in.eof()) break;
  }
  if (auto problem = documentTextProblem(bytes)) return refuse(*problem);
  return DocumentFile{std::move(bytes), {}};
}

}  // namespace varno::cli
