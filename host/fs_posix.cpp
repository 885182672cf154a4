/*
 * Implements the file system interface with POSIX calls. Paths first become NUL-terminated
 * strings, and one that cannot be converted is answered like a failed call. Descriptors belong to
 * a small owner class that closes them on every way out. For a replacement, a new file is created
 * exclusively, written, flushed and closed through the writable file object, and then renamed onto
 * its target. The file system object holds no state, so a single static instance serves all
 * callers.
 */
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#if defined(__linux__)
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include "host/file_system.h"
#include "host/network_filesystem_types.h"

namespace varno {
namespace {

// The path as a C string; none when it holds a NUL byte, which would silently cut it short.
std::optional<std::string> c_path(std::string_view path) {
  // An empty path is refused as well, before it reaches a system call.
  if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(path);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  // Takes ownership of `fd`; a negative value from a failed open is allowed and is not closed.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when close reports an error other than an interruption (the descriptor is
  // released either way on Linux).
  bool close() {
    const int fd = fd_;
    // Cleared before closing, so the destructor cannot close the same number again after the
    // system has given it to another file.
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int fd_;
};

// A link can be reported only for data from `lstat`, because `stat` and `fstat` describe what the
// link leads to.
FileInfo info_from_stat(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = FileInfo::Kind::File;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileInfo::Kind::Directory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = FileInfo::Kind::Link;
  } else {
    info.kind = FileInfo::Kind::Device;
  }
  info.size = static_cast<std::uint64_t>(st.st_size);
  // Looks at the bits alone, not at what this process may do: 0444 is read-only, 0464 is not,
  // since the group may write.
  info.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  // Keeps the nine permission bits; set-user-id, set-group-id and sticky are dropped, so 04755
  // becomes 0755.
  info.attributes = static_cast<std::uint32_t>(st.st_mode & 0777);
  return info;
}

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}

  bool write_all(std::string_view bytes) override {
    std::size_t done = 0;
    // A write may take only part of the data: if 4 of 10 bytes are accepted, the next call starts
    // at offset 4 and asks for 6.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // Zero counts as failure; otherwise a file that accepts nothing would keep the loop running
      // forever.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool flush() override {
    int rc = 0;
    do {
      rc = ::fsync(fd_.get());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
  }

  bool apply_attributes(std::uint32_t attributes) override {
    // Unlike the mode given at creation, this one is not reduced by the process's umask.
    return ::fchmod(fd_.get(), static_cast<mode_t>(attributes & 0777)) == 0;
  }

  // A second call answers false and leaves the system untouched.
  bool close() override { return fd_.valid() && fd_.close(); }

 private:
  Descriptor fd_;
};

class PosixFileSystem final : public FileSystem {
 public:
  const PathSyntax& paths() const override { return posix_path_syntax(); }

  std::optional<std::string> current_directory() const override {
    std::string buffer(256, '\0');
    // The buffer doubles from 256 bytes up to 1 MiB, and only while the error says it was too
    // small.
    while (buffer.size() <= (1u << 20)) {
      if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
        // Cuts off the unused NUL bytes behind the path.
        buffer.resize(std::char_traits<char>::length(buffer.c_str()));
        return buffer;
      }
      if (errno != ERANGE) return std::nullopt;
      buffer.resize(buffer.size() * 2);
    }
    return std::nullopt;
  }

  std::optional<std::string> canonicalize(std::string_view path) const override {
    const auto p = c_path(path);
    if (!p) return std::nullopt;
    // Given a null buffer, `realpath` allocates the result with `malloc`, hence the `free`
    // deleter. It fails when the path does not exist.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(p->c_str(), nullptr), &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
  }

  bool is_network_or_device(std::string_view path) const override {
    const auto p = c_path(path);
    // This and each failed query below answer true, so a path that cannot be examined is treated
    // like a network one.
    if (!p) return true;
    struct stat st {};
    if (::stat(p->c_str(), &st) != 0) return true;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return true;
    struct statfs fs {};
    if (::statfs(p->c_str(), &fs) != 0) return true;
#if defined(__linux__)
    return is_network_filesystem_type(static_cast<std::uint64_t>(fs.f_type));
#else
    return (fs.f_flags & MNT_LOCAL) == 0;
#endif
  }

  std::optional<FileInfo> metadata(std::string_view path) const override {
    const auto p = c_path(path);
    struct stat st {};
    if (!p || ::stat(p->c_str(), &st) != 0) return std::nullopt;
    return info_from_stat(st);
  }

  std::optional<FileInfo> link_metadata(std::string_view path) const override {
    const auto p = c_path(path);
    struct stat st {};
    // Only the last component is left unfollowed; links among the folders before it are still
    // resolved.
    if (!p || ::lstat(p->c_str(), &st) != 0) return std::nullopt;
    return info_from_stat(st);
  }

  ReadStatus read_file(std::string_view path, std::size_t limit, std::string& out) const override {
    const auto p = c_path(path);
    if (!p) return ReadStatus::OpenFailed;
    // Non-blocking, so that a pipe put in the file's place cannot hang the read.
    Descriptor fd(::open(p->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return ReadStatus::OpenFailed;
    struct stat st {};
    // Asks the opened descriptor rather than the path, so the answer holds for the very file being
    // read even if the name is replaced meanwhile. Folders, which can be opened read-only, are
    // turned away here.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return ReadStatus::OpenFailed;
    out.clear();
    // Only a size hint; the loop reads to the real end even if the file has grown or shrunk since.
    out.reserve(std::min<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, limit));
    constexpr std::size_t kChunk = 1 << 16;
    // Reaching `limit` also ends in Ok, with no sign that more data follows. A limit of 100,000
    // allows requests of 65,536 and then at most 34,464 bytes after a full first read.
    while (out.size() < limit) {
      const std::size_t old_size = out.size();
      const std::size_t want = std::min(kChunk, limit - old_size);
      out.resize(old_size + want);
      const ssize_t n = ::read(fd.get(), out.data() + old_size, want);
      if (n < 0) {
        // Removes the zero bytes added for this read, so `out` holds only data that really
        // arrived.
        out.resize(old_size);
        if (errno == EINTR) continue;
        return ReadStatus::ReadFailed;
      }
      out.resize(old_size + static_cast<std::size_t>(n));
      if (n == 0) break;
    }
    return ReadStatus::Ok;
  }

  bool can_open_for_writing(std::string_view path) const override {
    const auto p = c_path(path);
    if (!p) return false;
    // Non-blocking, because opening a pipe that has no reader would otherwise wait; here it fails
    // instead.
    Descriptor fd(::open(p->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    return fd.valid();
  }

  CreatedFile create_exclusive(std::string_view path,
                               std::optional<std::uint32_t> target_attributes) const override {
    const auto p = c_path(path);
    if (!p) return {};
    // Starting with the target's bits keeps the new file from being readable more widely than the
    // one it replaces. The umask may still remove some.
    const mode_t mode = static_cast<mode_t>(target_attributes.value_or(0644) & 0777);
    int fd = -1;
    do {
      // `O_EXCL` makes the existence test and the creation one step; an existing link also counts
      // as a taken name, even if it leads nowhere.
      fd = ::open(p->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    // A taken name is kept apart from other errors, so a caller can tell when another name may
    // work.
    if (fd < 0) return {errno == EEXIST ? CreateStatus::NameTaken : CreateStatus::Failed, nullptr};
    return {CreateStatus::Created, std::make_unique<PosixWritableFile>(fd)};
  }

  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    const auto from = c_path(source);
    const auto to = c_path(target);
    // `rename` swaps the target in one step, so readers see the old file or the new one. It fails
    // across file systems, leaving both files in place.
    if (!from || !to || ::rename(from->c_str(), to->c_str()) != 0) return ReplaceStatus::NotReplaced;
    // The new name is only durable once the folder holding it is flushed as well.
    const std::optional<std::string> parent = paths().parent(target);
    // A bare file name has no parent part; its folder is the working directory.
    const std::string folder = parent && !parent->empty() ? *parent : std::string(1, '.');
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The move has already happened, so failures from here on must not be reported as NotReplaced.
    if (!dir.valid()) return ReplaceStatus::ReplacedNotDurable;
    int rc = 0;
    do {
      rc = ::fsync(dir.get());
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? ReplaceStatus::Replaced : ReplaceStatus::ReplacedNotDurable;
  }

  bool remove(std::string_view path) const override {
    const auto p = c_path(path);
    // Removes a link itself, not the file it leads to.
    return p && ::unlink(p->c_str()) == 0;
  }
};

}  // namespace

const FileSystem& platform_file_system() {
  // Built on first use; the language makes that initialisation thread-safe.
  static const PosixFileSystem file_system;
  return file_system;
}

std::uint64_t current_process_id() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace varno

#endif  // _WIN32
