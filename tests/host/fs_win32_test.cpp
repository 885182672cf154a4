// The Win32 file-system backend (host/fs_win32.cpp) on a real disk: exclusive creation, the
// write-through replace, the attributes a replacement carries and the refusals. Windows only
// (the Linux build tests fs_posix.cpp through the other host tests); the cross build runs it
// under Wine.
#ifdef _WIN32

#include "host/win32_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/file_system.h"
#include "host/host_messages.h"
#include "host/write_atomically.h"
#include "host_test_support.h"

namespace varno {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

const FileSystem& win32() { return platform_file_system(); }

// Wine keeps the read-only attribute as the Unix write permission bits, which do not stop root
// and which its rename ignores: there a read-only file opens for writing and can be replaced.
bool read_only_is_enforced() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return !wine;
}
constexpr const char* kReadOnlyNotEnforced =
    "under Wine the read-only attribute is Unix permission bits, which root and rename ignore";

DWORD attributes_of(const std::string& path) {
  return GetFileAttributesW(std::filesystem::path(path).wstring().c_str());
}

bool set_attributes(const std::string& path, DWORD attributes) {
  return SetFileAttributesW(std::filesystem::path(path).wstring().c_str(), attributes) != 0;
}

// Writes a file through the backend's own writer: created exclusively, written, flushed, given
// `attributes` when there are any, closed.
void create_with(const std::string& path, std::string_view bytes, std::optional<std::uint32_t> attributes) {
  CreatedFile created = win32().create_exclusive(path, std::nullopt);
  ASSERT_EQ(created.status, CreateStatus::Created);
  ASSERT_TRUE(created.file);
  ASSERT_TRUE(created.file->write_all(bytes));
  ASSERT_TRUE(created.file->flush());
  if (attributes) {
    ASSERT_TRUE(created.file->apply_attributes(*attributes));
  }
  ASSERT_TRUE(created.file->close());
}

TEST(Win32FileSystem, UsesWindowsPathsAndCanonicalForms) {
  TempDir dir;
  write_file(dir.file("Plan.bpmn"), "x");
  EXPECT_EQ(&win32().paths(), &windows_path_syntax());
  const std::optional<std::string> direct = win32().canonicalize(dir.file("Plan.bpmn"));
  ASSERT_TRUE(direct);
  EXPECT_TRUE(direct->starts_with(R"(\\?\)")) << *direct;  // VOLUME_NAME_DOS gives the verbatim form
  EXPECT_TRUE(direct->ends_with(R"(\Plan.bpmn)")) << *direct;
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_EQ(win32().canonicalize(dir.file(R"(sub\..\Plan.bpmn)")), direct);
  EXPECT_EQ(win32().canonicalize(dir.file("missing.bpmn")), std::nullopt);
  EXPECT_FALSE(win32().is_network_or_device(*direct));
  EXPECT_TRUE(win32().is_network_or_device(R"(\\server\share\Plan.bpmn)"));
  EXPECT_EQ(current_process_id(), static_cast<std::uint64_t>(GetCurrentProcessId()));
}

TEST(Win32FileSystem, MetadataAndReading) {
  TempDir dir;
  write_file(dir.file("Plan.bpmn"), "<definitions/>");
  const std::optional<FileInfo> file = win32().metadata(dir.file("Plan.bpmn"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->kind, FileInfo::Kind::File);
  EXPECT_EQ(file->size, 14u);
  EXPECT_FALSE(file->read_only);
  const std::optional<FileInfo> folder = win32().metadata(dir.path().string());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->kind, FileInfo::Kind::Directory);
  EXPECT_FALSE(win32().metadata(dir.file("missing.bpmn")));

  std::string out = "stale";
  EXPECT_EQ(win32().read_file(dir.file("Plan.bpmn"), 1024, out), ReadStatus::Ok);
  EXPECT_EQ(out, "<definitions/>");
  EXPECT_EQ(win32().read_file(dir.file("Plan.bpmn"), 5, out), ReadStatus::Ok);
  EXPECT_EQ(out, "<defi");  // never more than the limit
  EXPECT_EQ(win32().read_file(dir.file("missing.bpmn"), 1024, out), ReadStatus::OpenFailed);
  EXPECT_EQ(win32().read_file(dir.path().string(), 1024, out), ReadStatus::OpenFailed);
}

TEST(Win32FileSystem, CreateNewRefusesAnExistingNameAndAMissingFolder) {
  TempDir dir;
  write_file(dir.file("taken.bpmn"), "old");
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* name;
    CreateStatus status;
  };
  const Case cases[] = {
      {"taken.bpmn", CreateStatus::NameTaken},
      {"folder", CreateStatus::NameTaken},
      {R"(missing\new.bpmn)", CreateStatus::Failed},
      {"bad|name.bpmn", CreateStatus::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CreatedFile created = win32().create_exclusive(dir.file(c.name), std::nullopt);
    EXPECT_EQ(created.status, c.status);
    EXPECT_FALSE(created.file);
  }
  EXPECT_EQ(read_file(dir.file("taken.bpmn")), "old");  // the existing file is untouched
  EXPECT_EQ(win32().create_exclusive(std::string("a\0b", 3), std::nullopt).status, CreateStatus::Failed);

  create_with(dir.file("new.bpmn"), "fresh", std::nullopt);
  EXPECT_EQ(read_file(dir.file("new.bpmn")), "fresh");
  EXPECT_EQ(win32().create_exclusive(dir.file("new.bpmn"), std::nullopt).status, CreateStatus::NameTaken);
}

TEST(Win32FileSystem, ReplaceMovesTheNewFileOntoTheOld) {
  TempDir dir;
  write_file(dir.file("Plan.bpmn"), "old content that is longer than the new");
  create_with(dir.file("new.tmp"), "new", std::nullopt);
  EXPECT_EQ(win32().replace(dir.file("new.tmp"), dir.file("Plan.bpmn")), ReplaceStatus::Replaced);
  EXPECT_EQ(read_file(dir.file("Plan.bpmn")), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});  // the source is gone
  // Onto a name that is free, the move simply renames.
  create_with(dir.file("other.tmp"), "other", std::nullopt);
  EXPECT_EQ(win32().replace(dir.file("other.tmp"), dir.file("Other.bpmn")), ReplaceStatus::Replaced);
  EXPECT_EQ(read_file(dir.file("Other.bpmn")), "other");
}

// Another program (a virus scanner, an indexer, a sync client) often holds a file open for a
// moment without letting it be replaced. The replace waits for it a little instead of failing
// the save at once.
TEST(Win32FileSystem, ReplaceWaitsForAFileHeldOpenForAMoment) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  write_file(target, "old");
  create_with(dir.file("new.tmp"), "new", std::nullopt);
  HANDLE held = CreateFileW(std::filesystem::path(target).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::thread release([held] {
    Sleep(150);
    CloseHandle(held);
  });
  const ReplaceStatus status = win32().replace(dir.file("new.tmp"), target);
  release.join();
  EXPECT_EQ(status, ReplaceStatus::Replaced);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});

  // Held for good: the wait ends, the save is refused and leaves the target and no temporary.
  held = CreateFileW(std::filesystem::path(target).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const Result<void> result = write_atomically(target, "newer");
  CloseHandle(held);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), host_text::kCannotReplaceTarget);
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
}

TEST(Win32FileSystem, ReplaceRefusesAFolderAMissingFolderAndAMissingSource) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.bpmn"));
  write_file(dir.file(R"(folder.bpmn\inside)"), "kept");
  struct Case {
    const char* target;
  };
  const Case cases[] = {{"folder.bpmn"}, {R"(missing\Plan.bpmn)"}};
  write_file(dir.file("new.tmp"), "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(win32().replace(dir.file("new.tmp"), dir.file(c.target)), ReplaceStatus::NotReplaced);
    EXPECT_EQ(read_file(dir.file("new.tmp")), "new");  // the source is still there
  }
  EXPECT_EQ(read_file(dir.file(R"(folder.bpmn\inside)")), "kept");
  EXPECT_EQ(win32().replace(dir.file("gone.tmp"), dir.file("Plan.bpmn")), ReplaceStatus::NotReplaced);
  EXPECT_FALSE(std::filesystem::exists(dir.file("Plan.bpmn")));
}

// A read-only file neither opens for writing nor is replaced; saving over it is refused with
// the target left as it was and no temporary file behind.
TEST(Win32FileSystem, ReadOnlyTargetIsRefused) {
  if (!read_only_is_enforced()) GTEST_SKIP() << kReadOnlyNotEnforced;
  TempDir dir;
  const std::string target = dir.file("locked.bpmn");
  write_file(target, "locked");
  ASSERT_TRUE(set_attributes(target, FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(win32().can_open_for_writing(target));
  write_file(dir.file("new.tmp"), "new");
  EXPECT_EQ(win32().replace(dir.file("new.tmp"), target), ReplaceStatus::NotReplaced);
  EXPECT_EQ(read_file(dir.file("new.tmp")), "new");
  ASSERT_TRUE(win32().remove(dir.file("new.tmp")));
  const Result<void> result = write_atomically(target, "new");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), host_text::kCannotReplaceTarget);
  EXPECT_EQ(read_file(target), "locked");
  EXPECT_NE(attributes_of(target) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"locked.bpmn"});
  ASSERT_TRUE(set_attributes(target, FILE_ATTRIBUTE_NORMAL));
}

TEST(Win32FileSystem, AppliedAttributesTravelWithTheReplacement) {
  TempDir dir;
  write_file(dir.file("Plan.bpmn"), "old");
  create_with(dir.file("new.tmp"), "new", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  if ((attributes_of(dir.file("new.tmp")) & FILE_ATTRIBUTE_HIDDEN) == 0)
    GTEST_SKIP() << "this file system keeps no hidden attribute for a name without a leading dot "
                    "(Wine stores it in an extended attribute)";
  ASSERT_EQ(win32().replace(dir.file("new.tmp"), dir.file("Plan.bpmn")), ReplaceStatus::Replaced);
  EXPECT_EQ(read_file(dir.file("Plan.bpmn")), "new");
  const std::optional<FileInfo> info = win32().metadata(dir.file("Plan.bpmn"));
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->read_only);
  EXPECT_EQ(info->attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY),
            static_cast<std::uint32_t>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  // Deleting clears the read-only attribute first.
  EXPECT_TRUE(win32().remove(dir.file("Plan.bpmn")));
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_FALSE(win32().remove(dir.file("Plan.bpmn")));
}

TEST(Win32FileSystem, AttributesOutsideTheCarriedSetAreNotApplied) {
  TempDir dir;
  // FILE_ATTRIBUTE_TEMPORARY is not carried: applying it alone gives a plain file.
  create_with(dir.file("plain.tmp"), "x", FILE_ATTRIBUTE_TEMPORARY);
  const std::optional<FileInfo> info = win32().metadata(dir.file("plain.tmp"));
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->read_only);
  EXPECT_EQ(attributes_of(dir.file("plain.tmp")) & (FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_TRUE(win32().can_open_for_writing(dir.file("plain.tmp")));
  EXPECT_FALSE(win32().can_open_for_writing(dir.file("missing.tmp")));
}

// write_atomically over this backend: the hidden attribute of the old file is kept, and a
// refused save leaves the target as it was and no temporary file behind.
TEST(Win32FileSystem, AtomicSaveKeepsTheHiddenAttribute) {
  TempDir dir;
  const std::string target = dir.file("Plan.bpmn");
  write_file(target, "old");
  ASSERT_TRUE(set_attributes(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  if ((attributes_of(target) & FILE_ATTRIBUTE_HIDDEN) == 0)
    GTEST_SKIP() << "this file system keeps no hidden attribute for a name without a leading dot "
                    "(Wine stores it in an extended attribute)";
  ASSERT_TRUE(write_atomically(target, "new"));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_NE(attributes_of(target) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(attributes_of(target) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
}

TEST(Win32FileSystem, AtomicSaveRefusals) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder.bpmn"));
  struct Case {
    const char* target;
    std::string_view message;
  };
  const Case cases[] = {
      {R"(missing\Plan.bpmn)", host_text::kCannotCreateTemporary},
      {"folder.bpmn", host_text::kCannotReplaceTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Result<void> result = write_atomically(dir.file(c.target), "new");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.message);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder.bpmn"});
  }
}

}  // namespace
}  // namespace varno

#endif  // _WIN32
