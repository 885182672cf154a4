#pragma once

#include <optional>
#include <string>

namespace varno {

// A lock that lives exactly as long as the process holding it: the system drops it when the
// process ends, however it ends (a kill included). It is a lock file held open: on POSIX under
// flock(), on Windows opened with no sharing.
class InstanceLock {
 public:
  // Takes the lock file at `path` (created when missing); none when another living process
  // holds it, or when the file cannot be made or opened.
  static std::optional<InstanceLock> acquire(const std::string& path);
  // True while some living process (this one included, through another acquire) holds the lock
  // at `path`; false when nobody holds it or there is no such file.
  static bool heldByAnother(const std::string& path);

  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Lets go of the lock; the file stays.
  ~InstanceLock();

  // The path of the lock file.
  const std::string& path() const { return path_; }
  // Deletes the lock file while still holding it, then lets go: nobody can take the lock between
  // the two. The object holds nothing afterwards.
  void releaseAndRemoveFile();

 private:
#ifdef _WIN32
  using Native = void*;  // the HANDLE
#else
  using Native = int;  // the descriptor
#endif
  static Native none();
  InstanceLock(Native native, std::string path) : native_(native), path_(std::move(path)) {}
  void release();

  Native native_;
  std::string path_;
};

}  // namespace varno
