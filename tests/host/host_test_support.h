#pragma once

// Helpers shared by the host tests: scratch folders, files, the immutable attribute, a file
// system that fails on request, a Windows-style fake and scripted dialogs.

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/file_dialogs.h"
#include "host/file_system.h"

namespace varno::testing {

namespace fs = std::filesystem;

// The path of UTF-8 text, as the host's own paths are. (On Windows a path made from a plain
// string would read it in the ANSI code page.)
inline fs::path utf8_path(std::string_view text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}
inline std::string utf8_text(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // No mkdtemp: a random name, tried until creating the folder succeeds.
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate = fs::temp_directory_path() / ("varno-host-" + std::to_string(random()));
      std::error_code ec;
      if (fs::create_directory(candidate, ec)) path_ = candidate;
    }
#else
    std::string pattern = (fs::temp_directory_path() / "varno-host-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
#endif
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
#ifdef _WIN32
  std::string file(std::string_view name) const { return utf8_text(path_ / utf8_path(name)); }
#else
  std::string file(std::string_view name) const { return (path_ / name).string(); }
#endif
  // Names of the entries in the folder, sorted.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // True when an entry's name ends in ".tmp".
  bool has_temporary_file() const {
    for (const std::string& name : entries()) {
      if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
    }
    return false;
  }

 private:
  fs::path path_;
};

inline void write_file(const std::string& path, std::string_view bytes) {
  std::ofstream out(utf8_path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(utf8_path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets the immutable attribute, which even root cannot write through, and clears it again on
// destruction. `active()` is false where the file system or the user's rights do not allow it.
class ImmutableFlag {
 public:
  explicit ImmutableFlag(const std::string& path) : path_(path) { active_ = change(true); }
  ImmutableFlag(const ImmutableFlag&) = delete;
  ImmutableFlag& operator=(const ImmutableFlag&) = delete;
  ~ImmutableFlag() {
    if (active_) change(false);
  }
  bool active() const { return active_; }

 private:
  bool change([[maybe_unused]] bool on) {
#ifdef _WIN32
    return false;  // Windows has no immutable attribute
#else
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
#endif
  }

  std::string path_;
  bool active_ = false;
};

// The platform's file system with failures switched on by the test. Counts calls so a test can
// fail one particular call.
class FaultyFileSystem : public FileSystem {
 public:
  const FileSystem& real = platform_file_system();

  std::optional<int> fail_metadata_call;  // 1-based number of the metadata call that fails
  bool fail_link_metadata = false;
  bool network = false;                        // every path counts as network or device
  std::optional<std::uint64_t> reported_size;  // size metadata answers instead of the real one
  std::optional<ReadStatus> read_status;       // read_file fails with this
  bool fail_open_for_writing = false;
  int names_taken = 0;  // this many creations find their name taken
  bool fail_create = false;
  bool fail_write = false;
  bool fail_flush = false;
  bool fail_apply = false;
  bool fail_close = false;
  // NotReplaced: nothing is moved; ReplacedNotDurable: the move happens, its flush "fails".
  std::optional<ReplaceStatus> replace_status;

  mutable int metadata_calls = 0;
  mutable std::vector<std::string> created;  // every temporary path asked for

  const PathSyntax& paths() const override { return real.paths(); }
  std::optional<std::string> current_directory() const override { return real.current_directory(); }
  std::optional<std::string> canonicalize(std::string_view path) const override {
    return real.canonicalize(path);
  }
  bool is_network_or_device(std::string_view path) const override {
    return network || real.is_network_or_device(path);
  }
  std::optional<FileInfo> metadata(std::string_view path) const override {
    if (++metadata_calls == fail_metadata_call) return std::nullopt;
    auto info = real.metadata(path);
    if (info && reported_size) info->size = *reported_size;
    return info;
  }
  std::optional<FileInfo> link_metadata(std::string_view path) const override {
    if (fail_link_metadata) return std::nullopt;
    return real.link_metadata(path);
  }
  ReadStatus read_file(std::string_view path, std::size_t limit, std::string& out) const override {
    if (read_status) return *read_status;
    return real.read_file(path, limit, out);
  }
  bool can_open_for_writing(std::string_view path) const override {
    return !fail_open_for_writing && real.can_open_for_writing(path);
  }
  CreatedFile create_exclusive(std::string_view path,
                               std::optional<std::uint32_t> attributes) const override {
    created.emplace_back(path);
    if (static_cast<int>(created.size()) <= names_taken) return {CreateStatus::NameTaken, nullptr};
    if (fail_create) return {CreateStatus::Failed, nullptr};
    CreatedFile file = real.create_exclusive(path, attributes);
    if (file.file) file.file = std::make_unique<Writable>(*this, std::move(file.file));
    return file;
  }
  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    if (replace_status == ReplaceStatus::NotReplaced) return *replace_status;
    const ReplaceStatus status = real.replace(source, target);
    if (replace_status && status == ReplaceStatus::Replaced) return *replace_status;
    return status;
  }
  bool remove(std::string_view path) const override { return real.remove(path); }

 private:
  class Writable : public WritableFile {
   public:
    Writable(const FaultyFileSystem& owner, std::unique_ptr<WritableFile> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    bool write_all(std::string_view bytes) override {
      // A failing write still puts part of the data into the temporary file.
      if (owner_.fail_write) {
        (void)inner_->write_all(bytes.substr(0, bytes.size() / 2));
        return false;
      }
      return inner_->write_all(bytes);
    }
    bool flush() override { return !owner_.fail_flush && inner_->flush(); }
    bool apply_attributes(std::uint32_t attributes) override {
      return !owner_.fail_apply && inner_->apply_attributes(attributes);
    }
    bool close() override { return inner_->close() && !owner_.fail_close; }

   private:
    const FaultyFileSystem& owner_;
    std::unique_ptr<WritableFile> inner_;
  };
};

// A file system with Windows path rules whose answers come from tables: it touches no disk.
class FakeWindowsFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> canonical;  // path -> canonical form
  std::map<std::string, FileInfo> files;         // canonical path -> metadata
  std::map<std::string, std::string> contents;   // canonical path -> bytes
  std::vector<std::string> network_paths;        // canonical paths on a network drive

  const PathSyntax& paths() const override { return windows_path_syntax(); }
  std::optional<std::string> current_directory() const override { return std::nullopt; }
  std::optional<std::string> canonicalize(std::string_view path) const override {
    const auto it = canonical.find(std::string(path));
    if (it == canonical.end()) return std::nullopt;
    return it->second;
  }
  bool is_network_or_device(std::string_view path) const override {
    return std::find(network_paths.begin(), network_paths.end(), path) != network_paths.end();
  }
  std::optional<FileInfo> metadata(std::string_view path) const override {
    const auto it = files.find(std::string(path));
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  std::optional<FileInfo> link_metadata(std::string_view path) const override { return metadata(path); }
  ReadStatus read_file(std::string_view path, std::size_t, std::string& out) const override {
    const auto it = contents.find(std::string(path));
    if (it == contents.end()) return ReadStatus::OpenFailed;
    out = it->second;
    return ReadStatus::Ok;
  }
  bool can_open_for_writing(std::string_view) const override { return true; }
  CreatedFile create_exclusive(std::string_view, std::optional<std::uint32_t>) const override { return {}; }
  ReplaceStatus replace(std::string_view, std::string_view) const override {
    return ReplaceStatus::NotReplaced;
  }
  bool remove(std::string_view) const override { return false; }
};

// File dialogs that answer from a script and remember what they were asked.
class ScriptedDialogs : public FileDialogs {
 public:
  std::deque<DialogChoice> answers;
  std::vector<DialogFilter> filters;
  std::vector<std::string> offered_names;
  int open_calls = 0;
  int save_calls = 0;

  static DialogChoice local(std::string path) { return {DialogChoice::Kind::LocalPath, std::move(path)}; }
  static DialogChoice cancel() { return {DialogChoice::Kind::Cancelled, {}}; }
  static DialogChoice remote() { return {DialogChoice::Kind::NotLocalPath, {}}; }

  DialogChoice open_file(const DialogFilter& filter) override {
    ++open_calls;
    filters.push_back(filter);
    return next();
  }
  DialogChoice save_file(const DialogFilter& filter, const std::string& offered_name) override {
    ++save_calls;
    filters.push_back(filter);
    offered_names.push_back(offered_name);
    return next();
  }

 private:
  DialogChoice next() {
    if (answers.empty()) return cancel();
    DialogChoice choice = answers.front();
    answers.pop_front();
    return choice;
  }
};

}  // namespace varno::testing
