#include "host/write_atomically.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <random>

#include "host/host_messages.h"

namespace varno {
namespace {

constexpr int kTemporaryNameAttempts = 16;

// The number the first temporary file of a run counts on from: random, below 2^48. Process ids
// come back (a sandbox with its own id space gives every run the same few), and a run that is
// killed while saving leaves its temporary file behind; were every run to count from 1, each
// such crash would take one more of a later run's first names, until no save of that file found
// a free one.
std::uint64_t first_temporary_number() {
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  seed ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 17;
  try {
    std::random_device device;
    seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // no random device: the clocks alone
  }
  return (seed * 0x9E3779B97F4A7C15ull >> 16) + 1;
}

// Process-wide, numbers go up by one from the run's random start.
std::atomic<std::uint64_t>& temporary_counter() {
  static std::atomic<std::uint64_t> counter{first_temporary_number()};
  return counter;
}

Failure refuse(std::string_view message) { return fail(std::string(message)); }

// Deletes the temporary file unless the move onto the target took it away.
class TemporaryFile {
 public:
  TemporaryFile(const FileSystem& fs, std::string path, std::unique_ptr<WritableFile> file)
      : fs_(fs), path_(std::move(path)), file_(std::move(file)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    file_.reset();  // closed before it is deleted
    if (!moved_) (void)fs_.remove(path_);
  }
  WritableFile& file() { return *file_; }
  const std::string& path() const { return path_; }
  void mark_moved() { moved_ = true; }

 private:
  const FileSystem& fs_;
  std::string path_;
  std::unique_ptr<WritableFile> file_;
  bool moved_ = false;
};

}  // namespace

std::string temporary_file_name(std::string_view file_name, std::uint64_t process_id, std::uint64_t n) {
  std::string name = ".";
  name.append(file_name);
  name += ".varno-" + std::to_string(process_id) + "-" + std::to_string(n) + ".tmp";
  return name;
}

Result<void> write_atomically(std::string_view target, std::string_view bytes, const FileSystem& fs) {
  const PathSyntax& paths = fs.paths();
  const std::optional<std::string> folder = paths.parent(target);
  if (!folder || folder->empty()) return refuse(host_text::kTargetFolderInvalid);
  const std::optional<std::string> name = paths.file_name(target);
  if (!name) return refuse(host_text::kTargetNameInvalid);

  const std::optional<FileInfo> existing = fs.metadata(target);
  const std::optional<std::uint32_t> initial_attributes =
      existing ? std::optional<std::uint32_t>(existing->attributes) : std::nullopt;
  std::unique_ptr<TemporaryFile> temporary;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !temporary; ++attempt) {
    const std::uint64_t n = temporary_counter().fetch_add(1);
    std::string path = paths.join(*folder, temporary_file_name(*name, current_process_id(), n));
    CreatedFile created = fs.create_exclusive(path, initial_attributes);
    if (created.status == CreateStatus::NameTaken) continue;
    if (created.status != CreateStatus::Created || !created.file)
      return refuse(host_text::kCannotCreateTemporary);
    temporary = std::make_unique<TemporaryFile>(fs, std::move(path), std::move(created.file));
  }
  if (!temporary) return refuse(host_text::kNoUniqueTemporaryName);

  // From here on the temporary file is deleted on every way out but a successful move.
  if (!temporary->file().write_all(bytes)) return refuse(host_text::kCannotWriteTemporary);
  if (!temporary->file().flush()) return refuse(host_text::kCannotFlushTemporary);
  if (fs.metadata(target)) {
    const std::optional<FileInfo> current = fs.metadata(target);
    if (!current) return refuse(host_text::kCannotReadTargetPermissions);
    if (!temporary->file().apply_attributes(current->attributes)) {
      return refuse(host_text::kCannotApplyTargetPermissions);
    }
  }
  // An error reported by close may mean data never reached the disk.
  if (!temporary->file().close()) return refuse(host_text::kCannotFlushTemporary);

  switch (fs.replace(temporary->path(), target)) {
    case ReplaceStatus::Replaced:
      temporary->mark_moved();
      return {};
    case ReplaceStatus::ReplacedNotDurable:
      temporary->mark_moved();
      return refuse(host_text::kCannotReplaceTarget);
    case ReplaceStatus::NotReplaced:
      break;
  }
  return refuse(host_text::kCannotReplaceTarget);
}

}  // namespace varno
