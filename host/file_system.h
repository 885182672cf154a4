#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/path_syntax.h"

namespace varno {

// What the file system knows about one path.
struct FileInfo {
  enum class Kind {
    File,       // a plain file
    Directory,  // a folder
    Link,       // a symbolic link or junction (only when links are not followed)
    Device,     // anything else: a device, a pipe, a socket
  };
  Kind kind = Kind::File;
  std::uint64_t size = 0;
  bool read_only = false;        // the read-only attribute; on POSIX: no write permission bit at all
  std::uint32_t attributes = 0;  // what a replacement inherits: POSIX permission bits, Windows attributes
};

// A newly created file open for writing. Destroying it closes it.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes every byte, retrying interrupted writes; false when a write fails or accepts nothing.
  virtual bool write_all(std::string_view bytes) = 0;
  // Flushes the written data to the disk; false on failure.
  virtual bool flush() = 0;
  // Gives the file the `attributes` of a file it is about to replace; false on failure.
  virtual bool apply_attributes(std::uint32_t attributes) = 0;
  // Closes the file; false when closing reports an error.
  virtual bool close() = 0;
};

enum class CreateStatus { Created, NameTaken, Failed };

// The result of an exclusive creation: the open file only when `status` is Created.
struct CreatedFile {
  CreateStatus status = CreateStatus::Failed;
  std::unique_ptr<WritableFile> file;
};

enum class ReadStatus { Ok, OpenFailed, ReadFailed };

enum class ReplaceStatus {
  Replaced,            // the move happened and reached the disk
  NotReplaced,         // the target is as it was and the source is still there
  ReplacedNotDurable,  // the move happened but could not be flushed to the disk
};

// The platform's file facilities as the host uses them. Implementations keep no state of their
// own, so one instance serves every thread; tests wrap one to inject failures.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The path rules of this platform.
  virtual const PathSyntax& paths() const = 0;
  // The process's working directory, or none when it cannot be read.
  virtual std::optional<std::string> current_directory() const = 0;
  // The canonical absolute form of an existing `path` with every link resolved, or none.
  virtual std::optional<std::string> canonicalize(std::string_view path) const = 0;
  // True when the canonical `path` lies on a network file system or is a device (or cannot be told).
  virtual bool is_network_or_device(std::string_view path) const = 0;
  // The metadata of `path`, following links; none when it cannot be read (a missing file among others).
  virtual std::optional<FileInfo> metadata(std::string_view path) const = 0;
  // The metadata of `path` itself, not following a final link; none when it cannot be read.
  virtual std::optional<FileInfo> link_metadata(std::string_view path) const = 0;
  // Reads `path` into `out`, at most `limit` bytes, retrying interrupted reads.
  virtual ReadStatus read_file(std::string_view path, std::size_t limit, std::string& out) const = 0;
  // True when the existing file opens for writing (no creation, no truncation); it is closed at once.
  virtual bool can_open_for_writing(std::string_view path) const = 0;
  // Creates `path` exclusively and opens it for writing (shared for reading, writing and deletion).
  // `target_attributes` are those of the file it will replace, used as its initial mode on POSIX.
  virtual CreatedFile create_exclusive(std::string_view path,
                                       std::optional<std::uint32_t> target_attributes) const = 0;
  // Moves `source` onto `target`, replacing it, and flushes the move to the disk.
  virtual ReplaceStatus replace(std::string_view source, std::string_view target) const = 0;
  // Deletes the file `path`; false on failure.
  virtual bool remove(std::string_view path) const = 0;
};

// The file system of the platform the program runs on.
const FileSystem& platform_file_system();

// The id of the running process.
std::uint64_t current_process_id();

}  // namespace varno
