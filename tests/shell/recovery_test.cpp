// Recovery files: their bytes, the folder that holds them for running and ended programs, and
// the keeper that writes them in the background.

#include "shell/recovery.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host_test_support.h"
#include "recovery_test_support.h"
#include "shell/recovery_keeper.h"

namespace varno {
namespace {

using testing::HeadlessEditor;
using testing::read_file;
using testing::recoverySample;
using testing::taskNameIn;
using testing::TempDir;
using testing::utf8_path;
using testing::write_file;

// Paths in these tests are UTF-8 strings. Converting with utf8_path keeps Vietnamese names intact
// on Windows, where a path built straight from a narrow string would be read in the system's code
// page.
bool exists(const std::string& path) { return std::filesystem::exists(utf8_path(path)); }

// `name` inside `folder`, with the platform's separator.
std::string joined(const std::string& folder, std::string_view name) {
  return testing::utf8_text(utf8_path(folder) / utf8_path(name));
}

// Only the name, path and time differ between samples; the xml comes from the same call each time,
// so a test that looks at the text must edit it or build its own document.
RecoveryDocument sampleDocument(std::string name, std::optional<std::string> path, std::int64_t changedAtMs) {
  return RecoveryDocument{std::move(name), std::move(path), changedAtMs, recoverySample("Duyệt hồ sơ")};
}

// ---- the bytes of a recovery file

TEST(RecoveryFormat, EncodedDocumentsDecodeToTheSameDocument) {
  // The escape \0 ends at the letter b, so the array holds a real NUL in mid-path. It is kept as
  // an array because sizeof still counts the bytes after the NUL, where a plain C string would end
  // there.
  static constexpr char kPathWithNul[] = "C:\\Dữ liệu\\a\0b.bpmn";
  // The last two entries are the edge cases. An empty path must come back as an empty string and
  // not as no path, and the six-byte xml itself holds two newlines in a row, so only the first
  // empty line may end the header.
  const std::vector<RecoveryDocument> documents = {
      sampleDocument("Quy trình duyệt chi.bpmn", "/home/người dùng/Tài liệu/Quy trình duyệt chi.bpmn",
                     1'767'225'600'123),
      sampleDocument("Chưa đặt tên.bpmn", std::nullopt, 0),
      // Names and paths holding what a header line must escape.
      sampleDocument("dòng một\ndòng hai\\r\r.bpmn", std::string(kPathWithNul, sizeof kPathWithNul - 1), -5),
      RecoveryDocument{"", std::string(), 42, ""},  // nothing at all in the document
      RecoveryDocument{"nhị phân", std::nullopt, 7, std::string("\0\n\n\r\xff<", 6)},
  };
  for (const RecoveryDocument& document : documents) {
    SCOPED_TRACE(document.displayName);
    const std::string bytes = encodeRecoveryDocument(document);
    const auto decoded = decodeRecoveryDocument(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, document);
  }
}

TEST(RecoveryFormat, DamagedCutShortAndForeignBytesAreRefused) {
  const std::string good =
      encodeRecoveryDocument(sampleDocument("Quy trình.bpmn", "/tài liệu/Quy trình.bpmn", 1'767'225'600'000));
  // The xml starts after the first empty line. That search is reliable because newlines in a name
  // or path are escaped in the header, so they cannot form an empty line earlier.
  const std::size_t xmlStart = good.find("\n\n") + 2;
  const std::size_t nameLine = good.find("name ");
  // Changes one bit and keeps the size, so a refusal cannot come from the length. On an ASCII
  // letter it swaps the case: flipped(nameLine + 6) turns "Quy" into "QUy", and flipped(2) turns
  // "Varno" into "VaRno".
  const auto flipped = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  // Rewrites only the digits between "length " (7 characters) and the end of that line, leaving
  // the xml as it was, so the stated and the real length disagree.
  const auto withLength = [&](std::size_t length) {
    std::string bytes = good;
    const std::size_t at = bytes.find("length ") + 7;
    bytes.replace(at, bytes.find('\n', at) - at, std::to_string(length));
    return bytes;
  };
  // Puts in a digit that is sure to differ: '0' becomes '1' and anything else becomes '0'. The
  // checksum line stays well formed, so it is the comparison that has to fail.
  const auto replaced = [&](std::size_t at) {
    std::string bytes = good;
    bytes[at] = bytes[at] == '0' ? '1' : '0';
    return bytes;
  };

  struct Case {
    std::string what;
    std::string bytes;
    std::string_view message;
  };
  // Too few bytes and wrong bytes have different messages. Seven bytes, "Varno B", still begin the
  // format line, so they count as cut short. A length one too long looks like a missing last byte
  // and is also cut short, while one too short leaves an extra byte behind the xml and is damaged.
  // A first line that differs from the known one is refused as not a recovery file before the rest
  // matters.
  const std::vector<Case> cases = {
      {"empty", "", recovery_text::kCutShort},
      {"cut inside the format line", good.substr(0, 7), recovery_text::kCutShort},
      {"cut after the format line", good.substr(0, nameLine), recovery_text::kCutShort},
      {"cut inside the name", good.substr(0, nameLine + 9), recovery_text::kCutShort},
      {"cut inside the time", good.substr(0, good.find("changed ") + 10), recovery_text::kCutShort},
      {"cut before the empty line", good.substr(0, xmlStart - 1), recovery_text::kCutShort},
      {"cut before the xml", good.substr(0, xmlStart), recovery_text::kCutShort},
      {"cut inside the xml", good.substr(0, xmlStart + 100), recovery_text::kCutShort},
      {"last byte missing", good.substr(0, good.size() - 1), recovery_text::kCutShort},
      {"flipped byte in the xml", flipped(xmlStart + 200), recovery_text::kDamaged},
      {"flipped byte in the name", flipped(nameLine + 6), recovery_text::kDamaged},
      {"another digit in the checksum", replaced(good.find("checksum ") + 12), recovery_text::kDamaged},
      {"flipped byte in a field name", flipped(good.find("length ")), recovery_text::kDamaged},
      {"bytes after the xml", good + "x", recovery_text::kDamaged},
      {"length one short", withLength(good.size() - xmlStart - 1), recovery_text::kDamaged},
      {"length one long", withLength(good.size() - xmlStart + 1), recovery_text::kCutShort},
      {"length not a number", withLength(0).replace(good.find("length ") + 7, 1, "x"),
       recovery_text::kDamaged},
      {"a BPMN file", recoverySample("Nhiệm vụ"), recovery_text::kNotARecoveryFile},
      {"a newer format", "Varno BPMN recovery 2\n" + good.substr(good.find('\n') + 1),
       recovery_text::kNotARecoveryFile},
      {"flipped byte in the format line", flipped(2), recovery_text::kNotARecoveryFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = decodeRecoveryDocument(c.bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), c.message);
  }
}

// ---- the folder

// The recovery file another program (`owner`) would have left, holding `document`.
std::string leaveFile(const TempDir& dir, const std::string& owner, const RecoveryDocument& document) {
  // The file name is the owner's name plus the ending. No lock file is made beside it, so nothing
  // holds the owner's lock and a RecoveryFolder takes the owner for an ended program.
  const std::string file = dir.file(owner + ".varno-recovery");
  write_file(file, encodeRecoveryDocument(document));
  return file;
}

// Keeps the order of the candidates, so comparing the result also checks the sorting. A file whose
// header cannot be read shows up as an empty name.
std::vector<std::string> namesOf(const std::vector<RecoveryCandidate>& candidates) {
  std::vector<std::string> names;
  for (const RecoveryCandidate& c : candidates) names.push_back(c.displayName);
  return names;
}

TEST(RecoveryFolder, WritesItsOwnFileWholeAndRemovesIt) {
  TempDir dir;
  // Neither of the two levels exists yet, so the folder has to create the parent as well.
  const std::string folderPath = joined(dir.file("khôi phục"), "sâu hơn");
  RecoveryFolder folder(folderPath, "me");
  ASSERT_TRUE(folder.usable()) << "the folder is made when missing";
  EXPECT_EQ(folder.folder(), folderPath);
  // The lock is there before anything is written: it marks the program as running from the moment
  // its folder is opened.
  EXPECT_TRUE(exists(joined(folderPath, "me.lock")));
  const std::string bytes = encodeRecoveryDocument(sampleDocument("Quy trình.bpmn", std::nullopt, 5));
  ASSERT_TRUE(folder.write(bytes));
  EXPECT_EQ(folder.ownFile(), joined(folderPath, "me.varno-recovery"));
  EXPECT_EQ(read_file(folder.ownFile()), bytes);
  // The second text is shorter than the first, so reading back exactly "second" shows the file was
  // replaced and not written over in place.
  ASSERT_TRUE(folder.write("second"));
  EXPECT_EQ(read_file(folder.ownFile()), "second");
  folder.removeOwn();
  EXPECT_FALSE(exists(folder.ownFile()));
  folder.removeOwn();  // nothing to remove
  // Lists everything in the folder, so a leftover temporary file under any name would be noticed.
  // The lock stays because `folder` is still alive.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(utf8_path(folderPath)))
    left.push_back(testing::utf8_text(entry.path().filename()));
  EXPECT_EQ(left, std::vector<std::string>{"me.lock"}) << "no temporary file stays";
}

TEST(RecoveryFolder, AFailedWriteSaysWhyAndKeepsTheEarlierFile) {
  TempDir dir;
  testing::FaultyFileSystem faulty;
  RecoveryFolder folder(dir.file("r"), "me", faulty);
  ASSERT_TRUE(folder.write("earlier"));
  // The failure is switched on only after one good write, so there is an earlier file that the
  // failed one could have harmed.
  faulty.fail_write = true;
  const Result<void> written = folder.write("later");
  ASSERT_FALSE(written);
  // rfind with position 0 looks only at the start of the text, so this means "begins with
  // kCannotWrite".
  EXPECT_EQ(written.error().rfind(recovery_text::kCannotWrite, 0), 0u) << written.error();
  EXPECT_GT(written.error().size(), recovery_text::kCannotWrite.size()) << "the reason follows";
  EXPECT_EQ(read_file(folder.ownFile()), "earlier");
}

TEST(RecoveryFolder, AFolderThatCannotBeMadeIsUnusable) {
  TempDir dir;
  write_file(dir.file("a file"), "x");
  // A regular file stands where the parent folder would have to be, so creating the folder fails
  // on each platform, whatever rights the test runs with.
  RecoveryFolder folder(joined(dir.file("a file"), "recovery"), "me");
  EXPECT_FALSE(folder.usable());
  const Result<void> written = folder.write("bytes");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), recovery_text::kFolderUnavailable);
  // An unusable folder answers with an empty list, so a caller can ask for work left behind
  // without checking usable() first.
  EXPECT_TRUE(folder.leftBehind().empty());
}

TEST(RecoveryFolder, LeftBehindListsEndedProgramsNewestFirstAndNeverARunningOne) {
  TempDir dir;
  const std::string path = dir.path().string();
  leaveFile(dir, "ended-old", sampleDocument("Cũ.bpmn", std::nullopt, 1000));
  leaveFile(dir, "ended-new", sampleDocument("Mới.bpmn", "/a/Mới.bpmn", 3000));
  // Whether an owner runs is decided by who holds the lock, not by the lock file being there.
  write_file(dir.file("ended-new.lock"), "");  // its lock file stayed; nobody holds it
  // The time is not a number, so the header cannot be read. The file is still listed, so that it
  // can be opened and set aside, but without a name and after the readable ones.
  write_file(dir.file("ended-damaged.varno-recovery"), "Varno BPMN recovery 1\nname x\nchanged zzz\n");
  write_file(dir.file(".ended-old.varno-recovery.varno-7-1.tmp"), "half");  // a temporary file
  write_file(dir.file("ended-aside.varno-recovery.damaged"), "set aside");  // set aside earlier

  // The running window's time (9000) and this program's own (8000) are later than those of the
  // ended ones. If either were listed by mistake it would come first, ahead of "Mới.bpmn" with
  // 3000.
  RecoveryFolder running(path, "running");  // another window of this user, still open
  ASSERT_TRUE(running.write(encodeRecoveryDocument(sampleDocument("Đang mở.bpmn", std::nullopt, 9000))));
  RecoveryFolder me(path, "me");
  ASSERT_TRUE(me.write(encodeRecoveryDocument(sampleDocument("Của tôi.bpmn", std::nullopt, 8000))));

  // Three entries are expected: two readable files and the damaged one. The temporary file and the
  // one already set aside have other endings and are passed over.
  const std::vector<RecoveryCandidate> found = me.leftBehind();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(namesOf(found), (std::vector<std::string>{"Mới.bpmn", "Cũ.bpmn", ""}));
  EXPECT_EQ(found[0].file, dir.file("ended-new.varno-recovery"));
  EXPECT_EQ(found[0].changedAtMs, 3000);
  EXPECT_TRUE(found[0].readable);
  EXPECT_EQ(found[1].changedAtMs, 1000);
  EXPECT_EQ(found[2].file, dir.file("ended-damaged.varno-recovery"));
  EXPECT_FALSE(found[2].readable);

  // The running window sees the same ended programs, and not `me`.
  EXPECT_EQ(namesOf(running.leftBehind()), (std::vector<std::string>{"Mới.bpmn", "Cũ.bpmn", ""}));
}

#ifndef _WIN32

TEST(RecoveryFolder, AFileWhoseOwnerRunsIsOfferedOnlyOnceItsOwnerIsKilled) {
  TempDir dir;
  const std::string path = dir.path().string();
  leaveFile(dir, "other", sampleDocument("Của cửa sổ khác.bpmn", std::nullopt, 10));
  int ready[2];
  // The pipe lets the child say that it holds the lock. Without that signal the parent could list
  // the folder before the lock is taken and see the file offered.
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t owner = ::fork();
  if (owner == 0) {
    // Another program: it holds its lock and lives until it is killed.
    std::optional<InstanceLock> lock = InstanceLock::acquire(dir.file("other.lock"));
    // The child reports a failed lock as '0' instead of using a gtest assertion, which would let
    // it return and run on as a second copy of the test program.
    const char answer = lock ? '1' : '0';
    (void)!::write(ready[1], &answer, 1);
    // pause() returns after a handled signal, hence the loop: the lock must stay held until
    // SIGKILL, which gives the child no chance to clean up.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  // The parent has closed its own writing end by now, so if the child dies early the read returns
  // 0 and the test fails instead of waiting forever.
  char answer = '0';
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, '1');

  RecoveryFolder me(path, "me");
  // The list is taken while the child lives and judged only after the kill. waitpid then makes
  // sure the process is gone, and its lock with it, before the folder is listed again.
  const std::vector<RecoveryCandidate> whileRunning = me.leftBehind();
  ::kill(owner, SIGKILL);
  ::waitpid(owner, nullptr, 0);
  EXPECT_TRUE(whileRunning.empty());
  EXPECT_EQ(namesOf(me.leftBehind()), std::vector<std::string>{"Của cửa sổ khác.bpmn"});
}

#else

TEST(RecoveryFolder, AFileWhoseOwnerRunsIsOfferedOnlyOnceItsOwnerIsKilled) {
  GTEST_SKIP() << "fork() has no Windows form; a running owner in this process is tested by "
                  "LeftBehindListsEndedProgramsNewestFirstAndNeverARunningOne";
}

#endif  // _WIN32

TEST(RecoveryFolder, OpeningADamagedFileSetsItAsideForGood) {
  TempDir dir;
  const std::string path = dir.path().string();
  std::string bytes = encodeRecoveryDocument(sampleDocument("Hỏng.bpmn", std::nullopt, 10));
  // Changing a bit 10 bytes from the end leaves the length right, so only the checksum can tell
  // that the text is damaged.
  bytes[bytes.size() - 10] ^= 0x01;  // the header reads, the xml does not match its checksum
  const std::string file = dir.file("ended.varno-recovery");
  write_file(file, bytes);
  write_file(dir.file("ended.lock"), "");

  RecoveryFolder me(path, "me");
  const std::vector<RecoveryCandidate> found = me.leftBehind();
  ASSERT_EQ(found.size(), 1u);
  // Listing goes by the header, so a damaged text still counts as readable here. The damage comes
  // out only when open() decodes the whole file.
  EXPECT_TRUE(found[0].readable);
  const auto opened = me.open(found[0]);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "Không thể đọc tệp khôi phục; tệp đã được để riêng.");
  EXPECT_FALSE(exists(file));
  EXPECT_EQ(read_file(file + ".damaged"), bytes) << "kept as it was, never deleted";
  // Setting a file aside removes the ended owner's lock file too, as nothing is left for it to
  // guard.
  EXPECT_FALSE(exists(dir.file("ended.lock")));
  EXPECT_TRUE(me.leftBehind().empty());
  RecoveryFolder later(path, "later");
  EXPECT_TRUE(later.leftBehind().empty()) << "never offered again";
  EXPECT_TRUE(exists(file + ".damaged"));
}

TEST(RecoveryFolder, AnOpenedFileBelongsToTheWindowThatOpenedItUntilDiscarded) {
  TempDir dir;
  const std::string path = dir.path().string();
  const RecoveryDocument document = sampleDocument("Mở lại.bpmn", "/tài liệu/Mở lại.bpmn", 77);
  const std::string file = leaveFile(dir, "ended", document);

  // Two folders in one process stand for two windows. This works because a lock held by one is
  // refused to the other even inside the same process.
  RecoveryFolder first(path, "first");
  RecoveryFolder second(path, "second");
  const std::vector<RecoveryCandidate> found = first.leftBehind();
  // Being listed claims nothing: both windows see the file until one of them opens it.
  ASSERT_EQ(found.size(), 1u);
  ASSERT_EQ(second.leftBehind().size(), 1u);
  const auto opened = first.open(found[0]);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(*opened, document);

  // While the first window has it, nobody else takes it.
  EXPECT_TRUE(first.leftBehind().empty());
  EXPECT_TRUE(second.leftBehind().empty());
  // The second window still holds a candidate from before the claim, so open() has to check
  // ownership again and cannot rely on the list.
  const auto taken = second.open(found[0]);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), recovery_text::kTakenByAnotherWindow);
  second.discard(found[0]);
  EXPECT_TRUE(exists(file)) << "a window that does not have it cannot delete it";

  // The same call that did nothing for the second window deletes the file and its lock here,
  // because the first window took ownership in open().
  first.discard(found[0]);
  EXPECT_FALSE(exists(file));
  EXPECT_FALSE(exists(dir.file("ended.lock")));
  EXPECT_TRUE(second.leftBehind().empty());
  // The candidate now names a file that is gone, which gets its own message, apart from that of a
  // file another window holds.
  const auto gone = second.open(found[0]);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), recovery_text::kGone);
}

TEST(RecoveryFolder, AFileOpenedByAProgramThatEndsIsOfferedAgain) {
  TempDir dir;
  const std::string path = dir.path().string();
  leaveFile(dir, "ended", sampleDocument("Lại.bpmn", std::nullopt, 1));
  {
    // Leaving this block destroys `first`, which gives up its claim without deleting the file.
    // Work that was opened but not discarded is thus offered once more.
    RecoveryFolder first(path, "first");
    const std::vector<RecoveryCandidate> found = first.leftBehind();
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(first.open(found[0]));
  }
  RecoveryFolder next(path, "next");
  EXPECT_EQ(namesOf(next.leftBehind()), std::vector<std::string>{"Lại.bpmn"});
}

TEST(RecoveryFolder, StartingClearsWhatEndedProgramsLeftThatNobodyNeeds) {
  TempDir dir;
  const std::string path = dir.path().string();
  // Made before the files are written, so its lock is held when `me` starts and its temporary file
  // counts as a write in progress.
  RecoveryFolder running(path, "running");
  const std::vector<std::string> kept = {
      dir.file(".running.varno-recovery.varno-1-1.tmp"),  // a running program's write in progress
      dir.file("ended.varno-recovery"),                   // a file to offer
      dir.file("ended.lock"),                             // its lock goes with it, on discard
      dir.file("set-aside.varno-recovery.damaged"),
      dir.file("notes.txt"),
  };
  // Temporary files are judged by the owner named in them. The one of "ended" goes although its
  // recovery file stays, and "gone.lock" goes because no recovery file is beside it.
  const std::vector<std::string> cleared = {
      dir.file(".ended.varno-recovery.varno-1-2.tmp"),  // a write cut short by the end
      dir.file(".gone.varno-recovery.varno-1-3.tmp"),
      dir.file("gone.lock"),  // an ended program that left no recovery file
  };
  for (const std::string& file : kept) write_file(file, "x");
  for (const std::string& file : cleared) write_file(file, "x");

  // The clearing happens in the constructor. The contents are all just "x", so it has to work from
  // names and locks, and the unreadable "ended" file is still kept to be offered.
  RecoveryFolder me(path, "me");
  for (const std::string& file : kept) EXPECT_TRUE(exists(file)) << file;
  for (const std::string& file : cleared) EXPECT_FALSE(exists(file)) << file;
}

// ---- the keeper

// Timers run by hand: each holds its delay and its task.
struct ManualTimers {
  struct Timer {
    int ms;
    std::function<void()> task;
  };
  // The returned function keeps a pointer to this object, so the timers must stay in place and
  // outlive the keeper that uses them.
  RecoveryKeeper::After after() {
    return [this](int ms, std::function<void()> task) { timers.push_back({ms, std::move(task)}); };
  }
  // Runs every timer set so far, oldest first; answers how many ran.
  std::size_t runAll() {
    // The list is taken out before any task runs, since a task may set a new timer, as the busy
    // retry does. Adding to the list during the loop would invalidate it; this way the new timer
    // waits for the next runAll().
    std::vector<Timer> due = std::move(timers);
    timers.clear();
    for (Timer& timer : due) timer.task();
    return due.size();
  }
  std::vector<Timer> timers;
};

// A file system whose next creation or move waits until the test lets it go on.
class HeldFileSystem : public ForwardingFileSystem {
 public:
  enum class Step { Create, Replace };
  // Arms a single stop and clears the flags of the last one. Call it before the worker can reach
  // the step, then waitUntilReached(), then release().
  void holdNext(Step step) {
    std::lock_guard lock(mutex_);
    held_ = step;
    reached_ = released_ = false;
  }
  void waitUntilReached() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reached_; });
  }
  // The flag keeps the release even if the worker is not waiting yet, so the notification cannot
  // be lost.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  CreatedFile create_exclusive(std::string_view path,
                               std::optional<std::uint32_t> attributes) const override {
    hold(Step::Create);
    return ForwardingFileSystem::create_exclusive(path, attributes);
  }
  ReplaceStatus replace(std::string_view source, std::string_view target) const override {
    hold(Step::Replace);
    return ForwardingFileSystem::replace(source, target);
  }

 private:
  // Runs on the worker's thread. With nothing armed, or another step armed, it returns at once.
  // The stop is cleared before the wait, so only one call is held, and waiting gives up the mutex
  // so that release() can take it.
  void hold(Step step) const {
    std::unique_lock lock(mutex_);
    if (held_ != step) return;
    held_.reset();
    reached_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
  }
  // The file system's calls are const, so what hold() changes has to be mutable. released_ is only
  // read there and needs no such mark.
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  mutable std::optional<Step> held_;
  mutable bool reached_ = false;
  bool released_ = false;
};

// The keeper made here holds functions that point back into the fixture, so a test must declare it
// after the fixture and let it go first. `dir` comes before `folder` because the folder is built
// from its path.
struct KeeperFixture {
  explicit KeeperFixture(const FileSystem& fs = platform_file_system())
      : folder(dir.path().string(), "me", fs), editor(recoverySample("Bản nháp")) {}

  std::optional<RecoveryCapture> capture() {
    // Counted before anything is decided, so tests see that the keeper asked even when it got
    // nothing.
    ++captures;
    if (!offerCapture) return std::nullopt;
    // Takes the document as it is at the time of the call, not at the time of changed(). This is
    // why several edits before a due write end up as one file with the last text.
    std::optional<HistorySnapshot> snapshot = editor.editor->currentSnapshot();
    if (!snapshot) return std::nullopt;
    return RecoveryCapture{std::move(*snapshot), "Hồ sơ vay vốn.bpmn",
                           std::string("/tài liệu/Hồ sơ vay vốn.bpmn")};
  }
  std::unique_ptr<RecoveryKeeper> makeKeeper() {
    return std::make_unique<RecoveryKeeper>(
        folder, [this] { return capture(); }, timers.after(), [this] { return nowMs; });
  }
  // The document in this program's recovery file; none when there is no file.
  std::optional<RecoveryDocument> written() const {
    // No file gives an empty answer, but a file that does not decode fails the test, so a
    // half-written file cannot pass for a missing one.
    if (!exists(folder.ownFile())) return std::nullopt;
    auto decoded = decodeRecoveryDocument(read_file(folder.ownFile()));
    EXPECT_TRUE(decoded) << decoded.error();
    if (!decoded) return std::nullopt;
    return std::move(*decoded);
  }
  bool temporaryFileLeft() const { return dir.has_temporary_file(); }

  TempDir dir;
  RecoveryFolder folder;
  HeadlessEditor editor;
  ManualTimers timers;
  // Time moves only when a test adds to it, so the times written to the file can be compared
  // exactly.
  std::int64_t nowMs = 1'767'225'600'000;
  bool offerCapture = true;
  int captures = 0;
};

TEST(RecoveryKeeper, ADueWriteWaitsForTheGestureToEnd) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  bool dragging = true;
  keeper->setBusy([&dragging] { return dragging; });
  f.editor.renameTask("Kéo thả");
  keeper->changed();
  // Each round runs the due timer, which takes no snapshot and sets exactly one retry. Three
  // rounds show that a long drag neither piles up timers nor runs out of retries.
  for (int step = 0; step < 3; ++step) {
    ASSERT_EQ(f.timers.runAll(), 1u);
    EXPECT_EQ(f.captures, 0) << "no snapshot is taken while the drag goes on";
    ASSERT_EQ(f.timers.timers.size(), 1u);
    EXPECT_EQ(f.timers.timers[0].ms, RecoveryKeeper::kBusyRetryMs);
  }
  dragging = false;
  f.timers.runAll();
  keeper->flushForTesting();
  EXPECT_EQ(f.captures, 1);
  ASSERT_TRUE(f.written());
  EXPECT_EQ(taskNameIn(f.written()->xml), "Kéo thả");
}

TEST(RecoveryKeeper, ADueWriteWaitsForAPauseInTheInputButNotForLong) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  bool typing = true;
  // Unlike setBusy, which holds a write back for as long as it answers true, this one can only
  // delay it up to kLongestQuietWaitMs.
  keeper->setUserActive([&typing] { return typing; });
  f.editor.renameTask("Gõ liên tục");
  keeper->changed();
  f.nowMs += RecoveryKeeper::kDelayMs;
  ASSERT_EQ(f.timers.runAll(), 1u);
  EXPECT_EQ(f.captures, 0) << "the user is typing: the snapshot waits";
  ASSERT_EQ(f.timers.timers.size(), 1u);
  EXPECT_EQ(f.timers.timers[0].ms, RecoveryKeeper::kBusyRetryMs);
  // Typing that never pauses holds the write back only so long: every change is on disk within
  // 5 seconds.
  while (f.captures == 0 && !f.timers.timers.empty()) {
    // The loop also ends when no timer is left, so a keeper that stopped retrying fails the checks
    // below instead of hanging the test.
    f.nowMs += RecoveryKeeper::kBusyRetryMs;
    f.timers.runAll();
  }
  EXPECT_EQ(f.captures, 1);
  // The clock moves in steps of kBusyRetryMs, so the write falls on the first step at or past the
  // limit, less than one step late.
  EXPECT_GE(f.nowMs - 1'767'225'600'000, RecoveryKeeper::kLongestQuietWaitMs);
  EXPECT_LT(f.nowMs - 1'767'225'600'000, RecoveryKeeper::kLongestQuietWaitMs + RecoveryKeeper::kBusyRetryMs);
  keeper->flushForTesting();
  ASSERT_TRUE(f.written());

  // After a pause the next write is taken at once when due.
  typing = false;
  f.editor.renameTask("Tạm dừng");
  keeper->changed();
  f.nowMs += RecoveryKeeper::kDelayMs;
  f.timers.runAll();
  EXPECT_EQ(f.captures, 2);
}

TEST(RecoveryKeeper, WritesTheEditedDocumentOnceItsWriteIsDue) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  f.editor.renameTask("Thẩm định khoản vay");
  keeper->changed();
  ASSERT_EQ(f.timers.timers.size(), 1u);
  EXPECT_EQ(f.timers.timers[0].ms, RecoveryKeeper::kDelayMs);
  EXPECT_EQ(f.captures, 0) << "nothing is taken before the write is due";
  // Moves the clock between the change and the write, so that the time checked below can tell one
  // from the other.
  f.nowMs += 2000;
  f.timers.runAll();
  // The file is written in the background, so the test has to wait for it before reading.
  keeper->flushForTesting();
  EXPECT_EQ(f.captures, 1);
  const auto document = f.written();
  ASSERT_TRUE(document);
  EXPECT_EQ(document->displayName, "Hồ sơ vay vốn.bpmn");
  EXPECT_EQ(document->path, "/tài liệu/Hồ sơ vay vốn.bpmn");
  EXPECT_EQ(document->changedAtMs, 1'767'225'600'000) << "the time of the change, not of the write";
  EXPECT_EQ(taskNameIn(document->xml), "Thẩm định khoản vay");
  EXPECT_EQ(keeper->writesForTesting(), 1u);
  EXPECT_FALSE(keeper->lastError());
  EXPECT_FALSE(f.temporaryFileLeft());
}

TEST(RecoveryKeeper, ContinuousEditingIsWrittenEveryDelayWithTheLatestChange) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  // The changes come at 0, 300, 600, 900 and 1200 ms. Only the first sets a timer, yet the file
  // must carry the time of the last, 4 * 300 = 1200 ms after the start.
  for (int i = 1; i <= 5; ++i) {
    f.editor.renameTask("bước " + std::to_string(i));
    keeper->changed();
    f.nowMs += 300;
  }
  ASSERT_EQ(f.timers.timers.size(), 1u) << "later changes do not push the write back";
  f.timers.runAll();
  keeper->flushForTesting();
  ASSERT_TRUE(f.written());
  EXPECT_EQ(f.written()->changedAtMs, 1'767'225'600'000 + 4 * 300);
  EXPECT_EQ(taskNameIn(f.written()->xml), "bước 5");

  f.editor.renameTask("bước 6");
  keeper->changed();
  ASSERT_EQ(f.timers.timers.size(), 1u) << "the next change sets the next write";
  f.timers.runAll();
  keeper->flushForTesting();
  EXPECT_EQ(taskNameIn(f.written()->xml), "bước 6");
  // Six changes cost two snapshots: one for the first five and one for the sixth.
  EXPECT_EQ(f.captures, 2);
  EXPECT_EQ(f.timers.runAll(), 0u) << "nothing more to do";
}

TEST(RecoveryKeeper, NothingIsWrittenWhenThereIsNothingToCapture) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  f.offerCapture = false;
  keeper->changed();
  f.timers.runAll();
  keeper->flushForTesting();
  EXPECT_EQ(f.captures, 1);
  EXPECT_FALSE(f.written());
}

TEST(RecoveryKeeper, CleanRemovesTheFileAndDropsTheDueWrite) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  keeper->changed();
  f.timers.runAll();
  keeper->flushForTesting();
  ASSERT_TRUE(f.written());

  f.editor.renameTask("chưa ghi");
  keeper->changed();
  // A timer already set cannot be taken back through After, so clean() has to make the keeper
  // forget the change, and the timer finds nothing to do when it runs.
  keeper->clean();
  EXPECT_FALSE(f.written());
  f.timers.runAll();  // the write set before clean() finds nothing to do
  keeper->flushForTesting();
  EXPECT_FALSE(f.written());
  EXPECT_EQ(f.captures, 1);
}

// clean() while the worker is writing: before its temporary file exists, or in the middle of
// its move (clean() then waits for the move and removes the file after it).
TEST(RecoveryKeeper, CleanAfterChangedLeavesNoFileEvenWhenAWriteWasRunning) {
  for (const auto step : {HeldFileSystem::Step::Create, HeldFileSystem::Step::Replace}) {
    SCOPED_TRACE(step == HeldFileSystem::Step::Create ? "held before the temporary file"
                                                      : "held in the move");
    // Declared before the fixture because the folder writes through it until the fixture is gone.
    HeldFileSystem fs;
    KeeperFixture f(fs);
    auto keeper = f.makeKeeper();
    keeper->changed();
    f.timers.runAll();
    keeper->flushForTesting();
    ASSERT_TRUE(f.written()) << "an earlier write's file is there";

    f.editor.renameTask("đang ghi");
    keeper->changed();
    // Armed only after the first write has finished, so the worker stops in the second one.
    fs.holdNext(step);
    f.timers.runAll();
    fs.waitUntilReached();  // the worker is in the middle of writing
    // Here clean() must return while the worker is still held: release() comes after it on this
    // same thread, so waiting for the worker would block for good.
    if (step == HeldFileSystem::Step::Create) {
      keeper->clean();
      EXPECT_FALSE(f.written());
      fs.release();
    } else {
      // During the move clean() does wait, so it runs on a second thread while this one lets the
      // worker go on.
      std::thread ui([&] { keeper->clean(); });
      fs.release();
      ui.join();
    }
    keeper->flushForTesting();
    EXPECT_FALSE(f.written()) << "the running write did not bring the file back";
    EXPECT_FALSE(f.temporaryFileLeft());
    EXPECT_FALSE(keeper->lastError()) << "a write clean() stopped is no failure";

    // Editing on writes again.
    keeper->changed();
    f.timers.runAll();
    keeper->flushForTesting();
    ASSERT_TRUE(f.written());
    // The edit whose write was stopped is not lost: the next snapshot takes the current document
    // and so includes it.
    EXPECT_EQ(taskNameIn(f.written()->xml), "đang ghi");
  }
}

TEST(RecoveryKeeper, EndingTheKeeperLeavesTheFileAndItsTimersDoNothing) {
  KeeperFixture f;
  auto keeper = f.makeKeeper();
  keeper->changed();
  f.timers.runAll();
  keeper->flushForTesting();
  const auto before = f.written();
  ASSERT_TRUE(before);
  f.editor.renameTask("sau cùng");
  keeper->changed();
  // Ending the keeper neither writes the due change nor removes the file, so what stays is the
  // text of the last finished write.
  keeper.reset();  // like a crash: the file stays
  EXPECT_EQ(f.written(), before);
  // The timer's task outlives the keeper, so it has to notice that the keeper is gone and touch
  // nothing. The capture count staying at 1 shows this.
  f.timers.runAll();  // a timer set before the end
  EXPECT_EQ(f.captures, 1);
  EXPECT_EQ(f.written(), before);
}

TEST(RecoveryKeeper, AFailedWriteIsReportedUntilAWriteSucceeds) {
  testing::FaultyFileSystem faulty;
  KeeperFixture f(faulty);
  auto keeper = f.makeKeeper();
  // Failing at the flush lets the data be written first, so no recovery file may appear although
  // its bytes went out.
  faulty.fail_flush = true;
  keeper->changed();
  f.timers.runAll();
  keeper->flushForTesting();
  ASSERT_TRUE(keeper->lastError());
  EXPECT_EQ(keeper->lastError()->rfind(recovery_text::kCannotWrite, 0), 0u);
  EXPECT_FALSE(f.written());
  faulty.fail_flush = false;
  // Here the next write comes from a new change, and its success clears the error kept from the
  // last one.
  keeper->changed();
  f.timers.runAll();
  keeper->flushForTesting();
  EXPECT_FALSE(keeper->lastError());
  EXPECT_TRUE(f.written());
}

}  // namespace
}  // namespace varno
