#include "host/instance_lock.h"

#include <utility>

#ifdef _WIN32

// windows.h, with the lean and NOMINMAX settings, and the path conversion.
#include "host/win32_text.h"

#include <string_view>

namespace varno {

InstanceLock::Native InstanceLock::none() { return INVALID_HANDLE_VALUE; }

std::optional<InstanceLock> InstanceLock::acquire(const std::string& path) {
  const auto wide = widen(path);
  if (!wide) return std::nullopt;
  // No sharing at all: while this handle is open, every other open of the file fails with a
  // sharing violation, and nobody can delete it. DELETE access lets the holder remove it.
  const HANDLE handle = CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  return InstanceLock(handle, path);
}

bool InstanceLock::heldByAnother(const std::string& path) {
  const auto wide = widen(path);
  if (!wide) return false;
  const HANDLE handle =
      CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  // A sharing violation: someone has it open. Access denied: its holder is deleting it.
  const DWORD error = GetLastError();
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

void InstanceLock::release() {
  if (native_ != none()) CloseHandle(native_);
  native_ = none();
}

void InstanceLock::releaseAndRemoveFile() {
  if (native_ == none()) return;
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;  // the file goes when this handle, its only one, closes
  SetFileInformationByHandle(native_, FileDispositionInfo, &disposition, sizeof disposition);
  release();
}

}  // namespace varno

#else  // POSIX

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace varno {
namespace {

// How often a lock whose file was removed or replaced while it was being taken is tried again.
constexpr int kAttempts = 8;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd = -1;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int flock_retrying(int fd, int operation) {
  int rc = 0;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

// True when the descriptor's file is the one at `path` now.
bool still_at_path(int fd, const char* path) {
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

InstanceLock::Native InstanceLock::none() { return -1; }

std::optional<InstanceLock> InstanceLock::acquire(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Close-on-exec: a program started from this one must not keep the lock alive.
    const int fd = open_retrying(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) return std::nullopt;
    if (flock_retrying(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return std::nullopt;
    }
    // A holder deletes its lock file before letting go (releaseAndRemoveFile); a lock taken on
    // the file it deleted would guard nothing, so take the file that is at the path now.
    if (still_at_path(fd, path.c_str())) return InstanceLock(fd, path);
    ::close(fd);
  }
  return std::nullopt;
}

bool InstanceLock::heldByAnother(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  // A shared probe: two probes never stand in each other's way.
  const bool held = flock_retrying(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the probe's own lock
  return held;
}

void InstanceLock::release() {
  if (native_ != none()) ::close(native_);
  native_ = none();
}

void InstanceLock::releaseAndRemoveFile() {
  if (native_ == none()) return;
  ::unlink(path_.c_str());
  release();
}

}  // namespace varno

#endif  // _WIN32

namespace varno {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept
    : native_(std::exchange(other.native_, none())), path_(std::move(other.path_)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this == &other) return *this;
  release();
  native_ = std::exchange(other.native_, none());
  path_ = std::move(other.path_);
  return *this;
}

InstanceLock::~InstanceLock() { release(); }

}  // namespace varno
