#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace varno {

// What the update check and download report went wrong: no network at all ("offline"), or
// anything else (a server error, a time-out, a bad manifest, a refused signature).
struct UpdateError {
  bool offline = false;
  std::string message;  // for logs and tests; never shown as is
};

// A newer release the check found: its version, the running version, its date and release
// notes, and, once downloaded and verified, the package on disk.
struct UpdateRecord {
  std::string version;
  std::string currentVersion;
  std::string date;
  std::string body;
  std::string packageUrl;        // the https address of the package for this platform
  std::string signature;         // the package's minisign signature file, as text
  std::string downloadedPackage;  // the verified package's path once downloaded, else empty
};

// One event of a download, in order: Started (with the content length when the server sent one),
// any number of Progress (with the length of the chunk received), then Finished.
struct DownloadEvent {
  enum class Kind { Started, Progress, Finished };
  Kind kind = Kind::Started;
  std::optional<std::uint64_t> contentLength;  // Started only
  std::uint64_t chunkLength = 0;               // Progress only
};

// The host's updater: checks the maker's release endpoint, downloads and verifies a package,
// installs it and restarts the program. Every call answers once, later, on the thread that
// called (the user-interface thread); the network work runs elsewhere.
class Updater {
 public:
  using CheckDone = std::function<void(std::optional<UpdateRecord> update, std::optional<UpdateError> error)>;
  using Progress = std::function<void(const DownloadEvent& event)>;
  using Done = std::function<void(std::optional<UpdateError> error)>;
  // The verified package's path, or the error.
  using DownloadDone = std::function<void(std::optional<std::string> package, std::optional<UpdateError> error)>;

  virtual ~Updater() = default;
  // A newer release than the running one (none when up to date or when the endpoint offers an
  // older one), or the error. Times out after 5 s.
  virtual void check(CheckDone done) = 0;
  // Downloads the update's package (time-out 120 s), reporting progress, and verifies its
  // signature against the built-in public key; answers the package's path (the caller keeps it
  // as the update's downloadedPackage). A package that fails verification is deleted and
  // reported as an error.
  virtual void download(const UpdateRecord& update, Progress progress, DownloadDone done) = 0;
  // Installs the downloaded package (on Windows its installer in passive mode; on Linux the .deb
  // through the package manager). The signature is checked again first.
  virtual void install(const UpdateRecord& update, Done done) = 0;
  // Releases what the update holds on the host (its downloaded package).
  virtual void close(const UpdateRecord& update) = 0;
  // Starts the program again and ends this one; answers false when the new process could not be
  // started (this one then keeps running).
  virtual bool restart() = 0;
};

}  // namespace varno
