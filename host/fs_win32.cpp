#ifdef _WIN32

// windows.h, with the lean and NOMINMAX settings, and the path conversion.
#include "host/win32_text.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/file_system.h"

namespace varno {
namespace {

// Attributes a replacement inherits from the file it replaces.
constexpr DWORD kCarriedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kReplaceWaitMs = 1000;

// Whether a failed move onto `target` may succeed once another program lets go of the target:
// a sharing or lock violation, or access denied on a plain file that is not read-only (a file
// still open elsewhere, or one whose deletion waits for its last handle). A folder, a read-only
// file or a missing one is refused for good.
bool held_by_another_program(DWORD error, const std::wstring& target) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
  if (error != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(target.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

// UTF-16 as UTF-8; none for unpaired surrogates, whose name could not be written back unchanged.
std::optional<std::string> narrow(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), static_cast<int>(wide.size()),
                          text.data(), length, nullptr, nullptr) != length) {
    return std::nullopt;
  }
  return text;
}

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  bool close() {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

Handle open_existing(std::string_view path, DWORD access, DWORD flags) {
  const auto wide = widen(path);
  if (!wide) return Handle(INVALID_HANDLE_VALUE);
  return Handle(CreateFileW(wide->c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr));
}

std::optional<FileInfo> info_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION data{};
  if (!GetFileInformationByHandle(handle, &data)) return std::nullopt;
  FileInfo info;
  info.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  info.read_only = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  info.attributes = data.dwFileAttributes & kCarriedAttributes;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) return std::nullopt;
    if (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT) {
      info.kind = FileInfo::Kind::Link;
      return info;
    }
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = FileInfo::Kind::Directory;
  } else if (GetFileType(handle) != FILE_TYPE_DISK) {
    info.kind = FileInfo::Kind::Device;
  }
  return info;
}

class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}

  bool write_all(std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data() + done, want, &written, nullptr) || written == 0)
        return false;
      done += written;
    }
    return true;
  }

  bool flush() override { return FlushFileBuffers(handle_.get()) != 0; }

  bool apply_attributes(std::uint32_t attributes) override {
    FILE_BASIC_INFO info{};  // zero times leave the times unchanged
    const DWORD carried = attributes & kCarriedAttributes;
    info.FileAttributes = carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle_.get(), FileBasicInfo, &info, sizeof info) != 0;
  }

  bool close() override { return handle_.valid() && handle_.close(); }

 private:
  Handle handle_;
};

class Win32FileSystem final : public FileSystem {
 public:
  const PathSyntax& paths() const override { return windows_path_syntax(); }

  std::optional<std::string> current_directory() const override {
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length == 0) return std::nullopt;
    std::wstring buffer(length, L'\0');
    const DWORD written = GetCurrentDirectoryW(length, buffer.data());
    if (written == 0 || written >= length) return std::nullopt;
    buffer.resize(written);
    return narrow(buffer);
  }

  std::optional<std::string> canonicalize(std::string_view path) const override {
    Handle handle = open_existing(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.valid()) return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 3; ++attempt) {
      const DWORD length =
          GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
      if (length == 0) return std::nullopt;
      if (length < buffer.size()) {
        buffer.resize(length);
        return narrow(buffer);
      }
      buffer.resize(length + 1);
    }
    return std::nullopt;
  }

  bool is_network_or_device(std::string_view path) const override {
    const ParsedPath parsed = paths().parse(path);
    if (!is_drive_prefix(parsed.prefix)) return true;
    // A mapped network drive usually canonicalises to \\?\UNC\..., but ask the drive as well.
    const std::size_t letter = parsed.prefix == PathPrefix::VerbatimDrive ? 4 : 0;
    const wchar_t root[] = {static_cast<wchar_t>(path[letter]), L':', L'\\', L'\0'};
    const UINT type = GetDriveTypeW(root);
    if (type == DRIVE_REMOTE) return true;
    const auto info = metadata(path);
    return info && info->kind == FileInfo::Kind::Device;
  }

  std::optional<FileInfo> metadata(std::string_view path) const override {
    Handle handle = open_existing(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (!handle.valid()) return std::nullopt;
    return info_of_handle(handle.get());
  }

  std::optional<FileInfo> link_metadata(std::string_view path) const override {
    Handle handle =
        open_existing(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (!handle.valid()) return std::nullopt;
    return info_of_handle(handle.get());
  }

  ReadStatus read_file(std::string_view path, std::size_t limit, std::string& out) const override {
    Handle handle = open_existing(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (!handle.valid() || GetFileType(handle.get()) != FILE_TYPE_DISK) return ReadStatus::OpenFailed;
    out.clear();
    constexpr std::size_t kChunk = 1 << 16;
    while (out.size() < limit) {
      const std::size_t old_size = out.size();
      const DWORD want = static_cast<DWORD>(std::min(kChunk, limit - old_size));
      out.resize(old_size + want);
      DWORD got = 0;
      if (!ReadFile(handle.get(), out.data() + old_size, want, &got, nullptr)) {
        out.resize(old_size);
        return ReadStatus::ReadFailed;
      }
      out.resize(old_size + got);
      if (got == 0) break;
    }
    return ReadStatus::Ok;
  }

  bool can_open_for_writing(std::string_view path) const override {
    Handle handle = open_existing(path, GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
    return handle.valid();
  }

  CreatedFile create_exclusive(std::string_view path, std::optional<std::uint32_t>) const override {
    const auto wide = widen(path);
    if (!wide) return {};
    HANDLE handle = CreateFileW(wide->c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const bool taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
      return {taken ? CreateStatus::NameTaken : CreateStatus::Failed, nullptr};
    }
    return {CreateStatus::Created, std::make_unique<Win32WritableFile>(handle)};
  }

  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    const auto from = widen(source);
    const auto to = widen(target);
    if (!from || !to) return ReplaceStatus::NotReplaced;
    // Write-through: the call returns only after the move has been flushed to the disk. Another
    // program holding the target open for a moment (a virus scanner, an indexer, a sync client)
    // makes the move fail with a sharing or access error: it is tried again for about a second.
    DWORD waited = 0;
    for (DWORD pause = 10;; pause = std::min<DWORD>(pause * 2, 200)) {
      if (MoveFileExW(from->c_str(), to->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return ReplaceStatus::Replaced;
      if (!held_by_another_program(GetLastError(), *to) || waited >= kReplaceWaitMs) return ReplaceStatus::NotReplaced;
      Sleep(pause);
      waited += pause;
    }
  }

  bool remove(std::string_view path) const override {
    const auto wide = widen(path);
    if (!wide) return false;
    if (DeleteFileW(wide->c_str())) return true;
    // A temporary file that already carries the read-only attribute must lose it first.
    SetFileAttributesW(wide->c_str(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(wide->c_str()) != 0;
  }
};

}  // namespace

const FileSystem& platform_file_system() {
  static const Win32FileSystem file_system;
  return file_system;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(GetCurrentProcessId()); }

}  // namespace varno

#endif  // _WIN32
