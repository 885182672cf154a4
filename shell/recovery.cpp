/*
 * Turns a document into bytes with a checksummed text header and back, and manages a folder where
 * several running programs keep such files side by side. Ownership rests on lock files: the
 * RecoveryFolder constructor takes this program's lock before it clears leftovers, and write and
 * leftBehind do nothing useful without it. A left-behind file is listed by leftBehind, claimed and
 * decoded by open, and given up by discard; between the last two its owner's lock waits in
 * claimed_. Failures travel as Result values carrying recovery_text messages.
 */
#include "shell/recovery.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "host/forwarding_file_system.h"
#include "host/write_atomically.h"

namespace varno {
namespace {

namespace stdfs = std::filesystem;

// The line end belongs to the constant, so decodeHeader compares the whole line: one ending in
// "recovery 10" is refused, not taken for format 1.
constexpr std::string_view kFormatLine = "Varno BPMN recovery 1\n";
// The keys include their trailing blank, so a value starts right after its key: "name a.bpmn"
// yields "a.bpmn".
constexpr std::string_view kNameKey = "name ";
constexpr std::string_view kPathKey = "path ";
constexpr std::string_view kChangedKey = "changed ";
constexpr std::string_view kLengthKey = "length ";
constexpr std::string_view kChecksumKey = "checksum ";

// The most header bytes leftBehind reads to name a file: a name and a path of any length a
// file system allows fit many times over.
constexpr std::size_t kHeaderReadLimit = 256 * 1024;
// The largest recovery file open reads: the largest document with room for its header.
constexpr std::size_t kFileReadLimit = 64 * 1024 * 1024;
// Taking this program's lock fails only while another program briefly probes it.
constexpr int kLockAttempts = 50;
// Fifty attempts have 49 pauses between them, so the constructor waits at least 98 ms before it
// gives up.
constexpr auto kLockRetryDelay = std::chrono::milliseconds(2);

// ---- checksum: CRC-32 (the polynomial of zip and PNG)

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
  // An entry is the effect of one byte value after eight single-bit steps, lowest bit first. For n
  // = 128, seven plain shifts leave 1 and the eighth gives 0xEDB88320; for n = 0 the entry stays
  // 0.
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

// The inversions on entry and exit let calls be chained: crc32(b, crc32(a)) equals the checksum of
// a followed by b. Header and xml are thus summed without being joined, and empty bytes return
// `crc` unchanged.
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0) {
  crc = ~crc;
  for (const char ch : bytes) crc = kCrcTable[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Fills the text from its last digit, four bits at a time, keeping leading zeros: 0x1f becomes
// "0000001f". decodeHeader insists on this fixed width.
std::string hex8(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return out;
}

// ---- header text

// A value on one line: backslash, line ends and NUL written as escapes.
std::string escape(std::string_view text) {
  // HeaderLines splits at line feeds, so a raw one inside a name would end the value early. The
  // backslash is doubled so that a name holding a backslash followed by "n" does not come back as
  // a line end.
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    switch (ch) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        out += ch;
    }
  }
  return out;
}

// The inverse of escape. None means damage, an unknown escape or a lone backslash at the end; an
// empty text is valid and gives an empty string.
std::optional<std::string> unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the letter after the backslash and checks the end before reading it; the loop's
    // own increment then passes that letter.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

// The whole text must be one number in range: "12x" stops early and is refused, as is an
// overflowing value. A minus sign is accepted for signed types alone, so a time may be negative
// but a length may not.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base = 10) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// What the header of a recovery file says.
struct Header {
  std::string displayName;
  // None when the header has no path line, which differs from a path line with an empty value.
  std::optional<std::string> path;
  std::int64_t changedAtMs = 0;
  std::uint64_t length = 0;
  std::uint32_t checksum = 0;
  std::size_t checkedSize = 0;  // bytes before the checksum line, which the checksum covers
  std::size_t size = 0;         // bytes up to the xml
};

Failure refuse(std::string_view message) { return fail(std::string(message)); }

// Reads the lines of a header one after another.
class HeaderLines {
 public:
  // Holds a view, so the lines handed out point into the caller's bytes and must not outlive them.
  explicit HeaderLines(std::string_view bytes) : bytes_(bytes) {}
  // The next line without its end, or none when the bytes end before it does.
  std::optional<std::string_view> next() {
    const std::size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    return line;
  }
  // The offset just past the last line's end. A failed next leaves it where it was.
  std::size_t pos() const { return pos_; }
  void skip(std::size_t n) { pos_ += n; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The value of a line "<key><value>", or none when the line has another key.
std::optional<std::string_view> valueOf(std::string_view line, std::string_view key) {
  // A line shorter than the key is compared as it is and simply does not match.
  if (line.substr(0, key.size()) != key) return std::nullopt;
  return line.substr(key.size());
}

// Expects the lines in the order encodeRecoveryDocument writes them, with the path line alone
// optional. A missing line end means cut short, a wrong key or value means damaged. Nothing past
// the empty line is looked at, so the head of a file is enough.
Result<Header> decodeHeader(std::string_view bytes) {
  if (bytes.size() < kFormatLine.size()) {
    // An empty file or a true beginning such as "Varno B" counts as cut short; other short content
    // is not a recovery file.
    return refuse(kFormatLine.substr(0, bytes.size()) == bytes ? recovery_text::kCutShort
                                                               : recovery_text::kNotARecoveryFile);
  }
  if (bytes.substr(0, kFormatLine.size()) != kFormatLine) return refuse(recovery_text::kNotARecoveryFile);
  HeaderLines lines(bytes);
  lines.skip(kFormatLine.size());
  Header header;

  auto line = lines.next();
  if (!line) return refuse(recovery_text::kCutShort);
  const auto name = valueOf(*line, kNameKey);
  if (!name) return refuse(recovery_text::kDamaged);
  auto text = unescape(*name);
  if (!text) return refuse(recovery_text::kDamaged);
  header.displayName = std::move(*text);

  if (!(line = lines.next())) return refuse(recovery_text::kCutShort);
  // A path line is used up and the next line fetched; otherwise the same line goes on to be tried
  // as the time of change.
  if (const auto path = valueOf(*line, kPathKey)) {
    if (!(text = unescape(*path))) return refuse(recovery_text::kDamaged);
    header.path = std::move(*text);
    if (!(line = lines.next())) return refuse(recovery_text::kCutShort);
  }

  const auto changed = valueOf(*line, kChangedKey);
  const auto changedAt = changed ? parseNumber<std::int64_t>(*changed) : std::nullopt;
  if (!changedAt) return refuse(recovery_text::kDamaged);
  header.changedAtMs = *changedAt;

  if (!(line = lines.next())) return refuse(recovery_text::kCutShort);
  const auto length = valueOf(*line, kLengthKey);
  const auto count = length ? parseNumber<std::uint64_t>(*length) : std::nullopt;
  if (!count) return refuse(recovery_text::kDamaged);
  header.length = *count;

  // Taken before the checksum line is read, because the checksum cannot cover itself.
  header.checkedSize = lines.pos();
  if (!(line = lines.next())) return refuse(recovery_text::kCutShort);
  const auto checksum = valueOf(*line, kChecksumKey);
  // parseNumber would accept fewer digits, so the width is checked separately.
  if (!checksum || checksum->size() != 8) return refuse(recovery_text::kDamaged);
  const auto sum = parseNumber<std::uint32_t>(*checksum, 16);
  if (!sum) return refuse(recovery_text::kDamaged);
  header.checksum = *sum;

  if (!(line = lines.next())) return refuse(recovery_text::kCutShort);
  if (!line->empty()) return refuse(recovery_text::kDamaged);
  // The empty line has been read by now, so this is the offset of the first xml byte.
  header.size = lines.pos();
  return header;
}

// ---- paths as std::filesystem takes them (UTF-8 text on every platform)

stdfs::path fsPath(std::string_view text) { return stdfs::path(std::u8string(text.begin(), text.end())); }

// Goes through UTF-8 explicitly, since on Windows string() would convert to the local code page.
std::string utf8Name(const stdfs::path& path) {
  const std::u8string text = path.filename().u8string();
  return std::string(text.begin(), text.end());
}

// The size test comes first because the unsigned subtraction would wrap for a text shorter than
// `end`.
bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The names of the plain files in `folder`; none listed when it cannot be read.
std::vector<std::string> fileNames(const std::string& folder) {
  // The names are collected before the callers remove or rename anything, so their changes cannot
  // disturb the iteration. An error partway ends the loop with the names found so far, and an
  // entry whose kind cannot be read is skipped.
  std::vector<std::string> names;
  std::error_code error;
  stdfs::directory_iterator it(fsPath(folder), error);
  for (; !error && it != stdfs::directory_iterator(); it.increment(error)) {
    std::error_code kindError;
    if (it->is_regular_file(kindError)) names.push_back(utf8Name(it->path()));
  }
  return names;
}

// A file system that asks a gate before its one move.
class GatedFileSystem final : public ForwardingFileSystem {
 public:
  GatedFileSystem(const FileSystem& base, const RecoveryFolder::ReplaceGate& gate)
      : ForwardingFileSystem(base), gate_(gate) {}

  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    // Stays NotReplaced when the gate returns without calling the closure, so write_atomically
    // sees a declined move as a failed one. The gate's own answer is not consulted.
    ReplaceStatus status = ReplaceStatus::NotReplaced;
    gate_([&] { status = base_.replace(source, target); });
    return status;
  }

 private:
  const RecoveryFolder::ReplaceGate& gate_;
};

}  // namespace

std::string encodeRecoveryDocument(const RecoveryDocument& document) {
  std::string out(kFormatLine);
  out += kNameKey;
  out += escape(document.displayName);
  out += '\n';
  if (document.path) {
    out += kPathKey;
    out += escape(*document.path);
    out += '\n';
  }
  out += kChangedKey;
  out += std::to_string(document.changedAtMs);
  out += '\n';
  out += kLengthKey;
  // A count of bytes, not characters, which decodeRecoveryDocument compares with what follows the
  // header.
  out += std::to_string(document.xml.size());
  out += '\n';
  // `out` holds just the lines before the checksum at this point, so a changed name, path, time or
  // length is detected as well as changed xml.
  const std::uint32_t checksum = crc32(document.xml, crc32(out));
  out += kChecksumKey;
  out += hex8(checksum);
  // The first line end closes the checksum line, the second makes the empty line.
  out += "\n\n";
  out.reserve(out.size() + document.xml.size());
  out += document.xml;
  return out;
}

Result<RecoveryDocument> decodeRecoveryDocument(std::string_view bytes) {
  auto header = decodeHeader(bytes);
  if (!header) return fail(header.error());
  const std::string_view xml = bytes.substr(header->size);
  // Sizes are compared before the checksum so that a cut file gets its own message: with length 5,
  // three bytes of xml are cut short and six are damaged.
  if (xml.size() < header->length) return refuse(recovery_text::kCutShort);
  if (xml.size() > header->length) return refuse(recovery_text::kDamaged);
  if (crc32(xml, crc32(bytes.substr(0, header->checkedSize))) != header->checksum)
    return refuse(recovery_text::kDamaged);
  RecoveryDocument document;
  document.displayName = std::move(header->displayName);
  document.path = std::move(header->path);
  document.changedAtMs = header->changedAtMs;
  document.xml.assign(xml);
  return document;
}

std::string newRecoveryOwnerId() {
  std::uint64_t random =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  random ^= static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) << 13;
  try {
    std::random_device device;
    // Two 32-bit draws fill the upper and lower halves.
    random ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    // no random device: the clocks alone
  }
  // Multiplying by an odd number modulo 2^64 keeps different values different while spreading low
  // bits upwards. Process 4711 then gets "4711-" and sixteen hex digits.
  random *= 0x9E3779B97F4A7C15ull;
  return std::to_string(current_process_id()) + "-" + hex8(static_cast<std::uint32_t>(random >> 32)) +
         hex8(static_cast<std::uint32_t>(random));
}

// ---- the folder

RecoveryFolder::RecoveryFolder(std::string folder, std::string ownerId, const FileSystem& fs)
    : folder_(std::move(folder)), ownerId_(std::move(ownerId)), fs_(fs) {
  ownFile_ = pathOf(ownerId_ + std::string(kFileSuffix));
  std::error_code ignored;
  // The error is dropped because an unusable folder shows in lock_ staying empty, which usable
  // reports.
  stdfs::create_directories(fsPath(folder_), ignored);
  const std::string lockFile = pathOf(ownerId_ + std::string(kLockSuffix));
  for (int attempt = 0; attempt < kLockAttempts && !lock_; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kLockRetryDelay);
    lock_ = InstanceLock::acquire(lockFile);
  }
  if (lock_) clearStaleLeftovers();
}

RecoveryFolder::~RecoveryFolder() {
  // Files opened but not discarded keep their recovery and lock files on disk; only this program's
  // own lock file is deleted below.
  claimed_.clear();
  if (lock_) lock_->releaseAndRemoveFile();
}

std::string RecoveryFolder::pathOf(std::string_view name) const { return fs_.paths().join(folder_, name); }

// Two passes over one listing, first temporary files, then lock files. A removal that fails is
// ignored and the leftover stays.
void RecoveryFolder::clearStaleLeftovers() {
  const std::vector<std::string> names = fileNames(folder_);
  const auto ownerLock = [&](std::string_view owner) {
    return pathOf(std::string(owner) + std::string(kLockSuffix));
  };
  // Temporary files are "." + <owner> + ".varno-recovery" + ".varno-<process>-<n>.tmp"; a living
  // owner holds its lock for as long as it may write one.
  const std::string temporaryMark = std::string(kFileSuffix) + ".varno-";
  for (const std::string& name : names) {
    if (name.size() < 2 || name.front() != '.' || !endsWith(name, ".tmp")) continue;
    // In ".7-ab.varno-recovery.varno-7-1.tmp" the mark is found at 5, so the owner is the four
    // characters from 1, "7-ab". A mark below 2 would leave no owner.
    const std::size_t mark = name.find(temporaryMark);
    if (mark == std::string::npos || mark < 2) continue;
    const std::string_view owner = std::string_view(name).substr(1, mark - 1);
    if (owner == ownerId_ || InstanceLock::heldByAnother(ownerLock(owner))) continue;
    (void)fs_.remove(pathOf(name));
  }
  // The lock files of programs that ended and left no recovery file.
  for (const std::string& name : names) {
    if (!endsWith(name, kLockSuffix)) continue;
    const std::string_view owner = std::string_view(name).substr(0, name.size() - kLockSuffix.size());
    if (owner.empty() || owner == ownerId_) continue;
    const std::string file = pathOf(std::string(owner) + std::string(kFileSuffix));
    // A lock beside a recovery file stays, for open to claim. The check is repeated once the lock
    // is held, because the owner may have written its file and ended in between.
    if (fs_.metadata(file)) continue;
    // Taking the lock proves its owner is gone; a program still starting under that name takes
    // a fresh file after it.
    if (auto stale = InstanceLock::acquire(pathOf(name)); stale && !fs_.metadata(file))
      stale->releaseAndRemoveFile();
  }
}

Result<void> RecoveryFolder::write(std::string_view bytes) {
  // lock_, ownFile_ and fs_ are set up in the constructor and left alone until destruction, which
  // is what lets write run beside the other members.
  if (!lock_) return refuse(recovery_text::kFolderUnavailable);
  const Result<void> written = write_atomically(ownFile_, bytes, fs_);
  if (!written) return fail(std::string(recovery_text::kCannotWrite) + " " + written.error());
  return {};
}

Result<void> RecoveryFolder::write(std::string_view bytes, const ReplaceGate& gate) {
  // Calling an empty std::function would throw, so no gate means a plain write.
  if (!gate) return write(bytes);
  if (!lock_) return refuse(recovery_text::kFolderUnavailable);
  const GatedFileSystem gated(fs_, gate);
  const Result<void> written = write_atomically(ownFile_, bytes, gated);
  if (!written) return fail(std::string(recovery_text::kCannotWrite) + " " + written.error());
  return {};
}

void RecoveryFolder::removeOwn() {
  // A write still under way could move a new file in right after this. RecoveryKeeper::clean
  // therefore holds the mutex that its gate takes.
  if (fs_.metadata(ownFile_)) (void)fs_.remove(ownFile_);
}

// The list describes one moment: another program may claim a file right after, so open takes the
// lock itself instead of relying on it.
std::vector<RecoveryCandidate> RecoveryFolder::leftBehind() const {
  std::vector<RecoveryCandidate> found;
  if (!lock_) return found;
  for (const std::string& name : fileNames(folder_)) {
    // Files set aside end in ".damaged" and fail this test, so they are not offered again.
    if (name.front() == '.' || !endsWith(name, kFileSuffix)) continue;
    const std::string owner = name.substr(0, name.size() - kFileSuffix.size());
    if (owner.empty() || owner == ownerId_) continue;
    if (InstanceLock::heldByAnother(pathOf(owner + std::string(kLockSuffix)))) continue;
    RecoveryCandidate candidate;
    candidate.file = pathOf(name);
    if (claimed_.contains(candidate.file)) continue;
    std::string head;
    // Just the header is checked here; damage in the xml comes to light in open. A file that
    // exists but cannot be read is still listed, with an empty name and time 0.
    if (fs_.read_file(candidate.file, kHeaderReadLimit, head) != ReadStatus::Ok) {
      if (!fs_.metadata(candidate.file)) continue;  // removed meanwhile
      candidate.readable = false;
    } else if (auto header = decodeHeader(head)) {
      candidate.displayName = std::move(header->displayName);
      candidate.changedAtMs = header->changedAtMs;
    } else {
      candidate.readable = false;
    }
    found.push_back(std::move(candidate));
  }
  std::stable_sort(found.begin(), found.end(), [](const RecoveryCandidate& a, const RecoveryCandidate& b) {
    // Times 300, 0 and 500 come out as 500, 300, 0, which puts unreadable files after those with a
    // positive time. The path settles ties, so the order does not depend on the directory listing.
    if (a.changedAtMs != b.changedAtMs) return a.changedAtMs > b.changedAtMs;
    return a.file < b.file;
  });
  return found;
}

// Hands the lock over to the caller: an entry in claimed_ is moved out and erased, so open must
// store it again to keep the file claimed.
std::optional<InstanceLock> RecoveryFolder::claim(const std::string& file) {
  if (const auto it = claimed_.find(file); it != claimed_.end()) {
    InstanceLock lock = std::move(it->second);
    claimed_.erase(it);
    return lock;
  }
  const std::optional<std::string> name = fs_.paths().file_name(file);
  if (!name || !endsWith(*name, kFileSuffix)) return std::nullopt;
  const std::string owner = name->substr(0, name->size() - kFileSuffix.size());
  // Refuses this program's own file, so neither open nor discard can act on it.
  if (owner.empty() || owner == ownerId_) return std::nullopt;
  return InstanceLock::acquire(pathOf(owner + std::string(kLockSuffix)));
}

Result<RecoveryDocument> RecoveryFolder::open(const RecoveryCandidate& candidate) {
  // Asked before claiming, so that a vanished file is reported as gone and not as taken.
  if (!fs_.metadata(candidate.file)) return refuse(recovery_text::kGone);
  std::optional<InstanceLock> lock = claim(candidate.file);
  if (!lock) return refuse(recovery_text::kTakenByAnotherWindow);
  std::string bytes;
  const ReadStatus read = fs_.read_file(candidate.file, kFileReadLimit, bytes);
  // The file may have been removed between the first check and the claim; its lock file is then of
  // no more use.
  if (read == ReadStatus::OpenFailed && !fs_.metadata(candidate.file)) {
    lock->releaseAndRemoveFile();
    return refuse(recovery_text::kGone);
  }
  // A failed read joins the path of a failed decode. Its empty text is not shown, since both end
  // in kCannotReadSetAside.
  auto document = read == ReadStatus::Ok ? decodeRecoveryDocument(bytes) : Result<RecoveryDocument>(fail(""));
  if (!document) {
    // Kept for whoever wants to look at it, under a name no program offers.
    (void)fs_.replace(candidate.file, candidate.file + std::string(kDamagedSuffix));
    // Released after the rename, so no other program can claim the file under its old name while
    // it is being moved.
    lock->releaseAndRemoveFile();
    return refuse(recovery_text::kCannotReadSetAside);
  }
  // Keeps the lock held after this call returns. Opening the same file again works too, since
  // claim took the earlier entry out.
  claimed_.emplace(candidate.file, std::move(*lock));
  return document;
}

void RecoveryFolder::discard(const RecoveryCandidate& candidate) {
  // Works with or without an earlier open: the stored lock is used if there is one, otherwise it
  // is acquired now.
  std::optional<InstanceLock> lock = claim(candidate.file);
  if (!lock) return;
  (void)fs_.remove(candidate.file);
  // The recovery file goes first, while the lock is held; the reverse order would let another
  // program open a file about to be deleted.
  lock->releaseAndRemoveFile();
}

}  // namespace varno
