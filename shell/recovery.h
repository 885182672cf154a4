#pragma once

// Crash-recovery files: the written form of a document with unsaved changes, kept in the user's
// data folder while the program runs, and what a later start finds of programs that ended
// without removing theirs.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_system.h"
#include "host/instance_lock.h"
#include "host/result.h"

namespace varno {

// The messages of recovery files.
namespace recovery_text {
inline constexpr std::string_view kNotARecoveryFile = "Tệp này không phải tệp khôi phục của Varno BPMN.";
inline constexpr std::string_view kCutShort = "Tệp khôi phục bị cắt ngắn.";
inline constexpr std::string_view kDamaged = "Tệp khôi phục bị hỏng.";
inline constexpr std::string_view kCannotReadSetAside = "Không thể đọc tệp khôi phục; tệp đã được để riêng.";
inline constexpr std::string_view kGone = "Tệp khôi phục không còn tồn tại.";
inline constexpr std::string_view kTakenByAnotherWindow =
    "Tệp khôi phục đang được một cửa sổ Varno BPMN khác mở.";
inline constexpr std::string_view kCannotWrite = "Không thể ghi tệp khôi phục.";
inline constexpr std::string_view kFolderUnavailable = "Không thể dùng thư mục khôi phục.";
}  // namespace recovery_text

// One document as a recovery file holds it.
struct RecoveryDocument {
  std::string displayName;          // the name the window showed
  std::optional<std::string> path;  // the file it came from, if any
  std::int64_t changedAtMs = 0;     // time of the last change, ms since the Unix epoch
  std::string xml;                  // the document's written form
  friend bool operator==(const RecoveryDocument&, const RecoveryDocument&) = default;
};

// The bytes of a recovery file: a small header (format line, name, path, time, the length of
// the xml and a checksum of the header lines before it and the xml), an empty line, the xml.
std::string encodeRecoveryDocument(const RecoveryDocument& document);
// The document those bytes hold; a Vietnamese message (recovery_text) when they are damaged, cut
// short or not a recovery file.
Result<RecoveryDocument> decodeRecoveryDocument(std::string_view bytes);

// A recovery file a program that no longer runs left behind.
struct RecoveryCandidate {
  std::string file;         // full path of the recovery file
  std::string displayName;  // "" when the header cannot be read
  std::int64_t changedAtMs = 0;
  bool readable = true;  // false: the header is damaged
};

// A new owner id for RecoveryFolder: the process id and a random part, unique per running program.
std::string newRecoveryOwnerId();

// The recovery files of one user's data folder. This program's own file is
// `<folder>/<ownerId>.varno-recovery`, guarded by `<folder>/<ownerId>.lock` held for the
// program's life; a file whose lock nobody holds was left by a program that no longer runs.
// Every member but write runs on one thread; write may run on another at the same time.
class RecoveryFolder {
 public:
  static constexpr std::string_view kFileSuffix = ".varno-recovery";
  static constexpr std::string_view kLockSuffix = ".lock";
  static constexpr std::string_view kDamagedSuffix = ".damaged";

  // Makes the folder when missing and takes this program's lock; `ownerId` is unique per running
  // program (newRecoveryOwnerId). Clears what programs that no longer run left and nobody needs:
  // their unfinished temporary files and the locks of those that left no recovery file.
  RecoveryFolder(std::string folder, std::string ownerId, const FileSystem& fs = platform_file_system());
  // Lets go of this program's lock and deletes the lock file; the recovery file stays (remove it
  // with removeOwn first on a normal end).
  ~RecoveryFolder();
  RecoveryFolder(const RecoveryFolder&) = delete;
  RecoveryFolder& operator=(const RecoveryFolder&) = delete;

  // False when the folder could not be made or this program's lock not taken: then write fails
  // and leftBehind lists nothing.
  bool usable() const { return lock_.has_value(); }

  // Writes this program's recovery file atomically (a temporary file beside it, flushed, then
  // moved onto it); a message on failure. Safe to call from a worker thread.
  Result<void> write(std::string_view bytes);
  // Runs `replace` (the move of the written temporary file onto this program's recovery file)
  // or declines by not calling it: called on the writing thread, between the flush of the
  // temporary file and its move, so the caller can decide under its own lock. Answers whether
  // it called `replace`.
  using ReplaceGate = std::function<bool(const std::function<void()>& replace)>;
  // The same write, whose final move `gate` lets happen or not; declining leaves no temporary
  // file and the recovery file as it was, and answers kCannotWrite.
  Result<void> write(std::string_view bytes, const ReplaceGate& gate);
  // Removes this program's recovery file (nothing when there is none).
  void removeOwn();

  // Recovery files of programs that no longer run (their lock is free), newest change first.
  // Never lists this program's own file, a file whose owner runs, or one another program (or this
  // one) has opened and not yet discarded.
  std::vector<RecoveryCandidate> leftBehind() const;
  // Reads and decodes a left-behind file, keeping its lock so that no other program offers it.
  // On success the caller owns it: call discard after use or when the user skips it. On failure
  // the file is moved aside (renamed to `<name>.damaged`, never offered again, never deleted) and
  // the message is kCannotReadSetAside; kGone or kTakenByAnotherWindow when it is no longer there
  // or another program has it.
  Result<RecoveryDocument> open(const RecoveryCandidate& candidate);
  // Deletes a left-behind file and its stale lock; nothing when another running program has it.
  void discard(const RecoveryCandidate& candidate);

  const std::string& folder() const { return folder_; }
  const std::string& ownerId() const { return ownerId_; }
  // The full path of this program's recovery file.
  const std::string& ownFile() const { return ownFile_; }

 private:
  std::string pathOf(std::string_view name) const;
  void clearStaleLeftovers();
  // The lock of a left-behind file's owner, taken or already held by this program.
  std::optional<InstanceLock> claim(const std::string& file);

  std::string folder_;
  std::string ownerId_;
  std::string ownFile_;
  const FileSystem& fs_;
  std::optional<InstanceLock> lock_;
  std::map<std::string, InstanceLock> claimed_;  // recovery file -> its owner's lock, held since open
};

}  // namespace varno
