/*
 * Runs read_document against three kinds of file system: real files in a TempDir, a
 * FaultyFileSystem that makes one chosen step fail, and a FakeWindowsFileSystem that answers from
 * maps the test fills. Most tests are tables of inputs with the exact message expected for each
 * refusal. The table cases each get a new DocumentStore, so grants and counters do not carry over
 * between them. A successful read is judged from two sides: the returned payload, and find_grant
 * on the same store, which must lead from the grant id to the canonical path.
 */
#include "host/read_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host/grants.h"
#include "host_test_support.h"

namespace varno {
namespace {

using testing::FakeWindowsFileSystem;
using testing::FaultyFileSystem;
using testing::ImmutableFlag;
using testing::TempDir;
using testing::write_file;

#ifdef _WIN32
// The Win32 backend's canonical form is the verbatim one (grants hold it), made from UTF-8 text.
std::string canonical(const std::string& path) {
  return "\\\\?\\" + testing::utf8_text(std::filesystem::canonical(testing::utf8_path(path)));
}
#else
// Throws when the path does not exist, so call it only after the file has been written. It also
// resolves links in the parent folders, which keeps the expectations right where the temporary
// folder is itself reached through a link.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }
#endif

// The limit is inclusive: 50 × 1,024 × 1,024 = 52,428,800 bytes pass, one more is refused.
// Accepted content comes back byte for byte, so a byte-order mark is neither stripped nor counted
// as an error, and an empty file is a valid read.
TEST(ReadDocument, ContentRules) {
  struct Case {
    const char* name;
    // A std::string with an explicit length where the content holds a NUL: "<a>\0</a>" is 3 + 1 +
    // 4 = 8 bytes, and building it from a plain literal would stop after "<a>".
    std::string bytes;
    const char* error;  // nullptr: the read succeeds
  };
  const Case cases[] = {
      {"exactly 52,428,800 bytes", std::string(52'428'800, 'a'), nullptr},
      {"one byte more", std::string(52'428'801, 'a'), "Tệp BPMN vượt quá giới hạn 50 MB."},
      {"empty file", "", nullptr},
      {"byte-order mark stays", "\xEF\xBB\xBF<definitions/>", nullptr},
      {"vietnamese text", "<task name=\"Duyệt đơn\"/>", nullptr},
      {"NUL character", std::string("<a>\0</a>", 8), "Tệp BPMN chứa dữ liệu không hợp lệ."},
      {"latin-1 bytes", "<a name=\"caf\xE9\"/>", "Tệp BPMN phải dùng mã hóa UTF-8."},
      {"latin-1 and NUL: encoding is checked first", std::string("\xE9\0", 2),
       "Tệp BPMN phải dùng mã hóa UTF-8."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("doc.bpmn");
    write_file(path, c.bytes);
    DocumentStore store;
    auto result = read_document(store, path);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);
      // A refused read must not use up a grant number. The counter is still 0, so the first read
      // that succeeds gets number 1.
      EXPECT_EQ(store.next_grant.load(), 0u);
    } else {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(result->xml, c.bytes);
    }
  }
}

// Cases that break two rules at once pin the order. "relative.txt" is refused for its path, not
// its extension; "missing.txt" for its extension, not its absence. So the form of the path is
// judged first, then the extension, then whether the file exists and what kind it is.
TEST(ReadDocument, PathRulesInOrder) {
  TempDir dir;
  write_file(dir.file("plan.txt"), "<x/>");
  // A folder with an accepted extension passes the name rules, so only the check of what the path
  // refers to can refuse it.
  std::filesystem::create_directory(dir.file("x.bpmn"));
#ifndef _WIN32  // Windows has no named pipes in the file system
  // A plain open of a named pipe for reading waits until some process opens it for writing. The
  // kind must therefore be found out before the open, or this case would hang instead of failing.
  ASSERT_EQ(::mkfifo(dir.file("pipe.bpmn").c_str(), 0600), 0);
#endif
  struct Case {
    std::string path;
    const char* error;
  };
  const Case cases[] = {
      {"relative.bpmn", "Đường dẫn tệp không được phép."},
      {"relative.txt", "Đường dẫn tệp không được phép."},
      {"", "Đường dẫn tệp không được phép."},
      {dir.file("plan.txt"), "Phần mở rộng tệp không được hỗ trợ."},
      {dir.file("missing.txt"), "Phần mở rộng tệp không được hỗ trợ."},
      {dir.file(".bpmn"), "Phần mở rộng tệp không được hỗ trợ."},
      {dir.file("missing.bpmn"), "Tệp BPMN không tồn tại."},
      {dir.file("no-folder/a.xml"), "Tệp BPMN không tồn tại."},
#ifndef _WIN32
      {dir.file("pipe.bpmn"), "Đường dẫn mạng hoặc thiết bị không được phép."},
#endif
      {dir.file("x.bpmn"), "Đường dẫn được chọn không phải là tệp."},
      // A NUL byte must not cut the path short to plan.txt.
      {dir.file("plan.txt") + std::string("\0.bpmn", 6), "Tệp BPMN không tồn tại."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DocumentStore store;
    auto result = read_document(store, c.path);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ReadDocument, PayloadAndGrant) {
  TempDir dir;
  // The upper-case extension shows that case does not matter when it is matched, and the space and
  // the accented letter must reach the display name unchanged.
  const std::string path = dir.file("Quy trình.XML");
  write_file(path, "<definitions/>");
  DocumentStore store;
  auto payload = read_document(store, path);
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->xml, "<definitions/>");
#ifdef _WIN32
  EXPECT_EQ("\\\\?\\" + payload->path, canonical(path));  // shown without the verbatim prefix
#else
  EXPECT_EQ(payload->path, canonical(path));
#endif
  EXPECT_EQ(payload->displayName, "Quy trình.XML");
  EXPECT_FALSE(payload->readOnly);
  // The id is made of the process id and the store's running number, which is 1 for the first
  // grant of a new store.
  EXPECT_EQ(payload->grantId, make_grant_id(current_process_id(), 1));
  // find_grant gives a result that holds an optional. The value_or turns an absent grant into a
  // plain mismatch with the expected path.
  EXPECT_EQ(find_grant(store, payload->grantId)->value_or(""), canonical(path));

  // Two reads of one file give two grants, both valid.
  auto again = read_document(store, path);
  ASSERT_TRUE(again);
  EXPECT_NE(again->grantId, payload->grantId);
  EXPECT_TRUE(find_grant(store, payload->grantId)->has_value());
  EXPECT_TRUE(find_grant(store, again->grantId)->has_value());
}

// Path, display name and grant all come from the resolved path, so "link.bpmn" appears in none of
// them.
TEST(ReadDocument, SymbolicLinkIsReportedAndGrantedUnderItsTarget) {
#ifdef _WIN32
  // The macro returns from the test, so on Windows the lines below are compiled but not run.
  GTEST_SKIP() << "Wine cannot create symbolic links (Windows needs a privilege for them)";
#endif
  TempDir dir;
  std::filesystem::create_directory(dir.file("real"));
  const std::string target = dir.file("real/Plan.bpmn");
  write_file(target, "<x/>");
  std::filesystem::create_symlink(target, dir.file("link.bpmn"));
  DocumentStore store;
  auto payload = read_document(store, dir.file("link.bpmn"));
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ(payload->path, canonical(target));
  EXPECT_EQ(payload->displayName, "Plan.bpmn");
  EXPECT_EQ(find_grant(store, payload->grantId)->value_or(""), canonical(target));
}

// Three separate causes of readOnly, each tried with the earlier ones out of the way. In all three
// the read itself still succeeds; only the flag changes.
TEST(ReadDocument, ReadOnlyFiles) {
  TempDir dir;
  const std::string path = dir.file("ro.bpmn");
  write_file(path, "<x/>");
  DocumentStore store;

  // Root can open such a file for writing in spite of its mode, so when the tests run as root only
  // a look at the permission bits can notice this case.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  auto without_write_bits = read_document(store, path);
  ASSERT_TRUE(without_write_bits);
  EXPECT_TRUE(without_write_bits->readOnly);
  // Gives the write bit back. Without it the reads below would be read-only for the first cause
  // and would prove nothing about their own.
  std::filesystem::permissions(path,
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // A file that cannot be opened for writing (held by another program, for instance).
  FaultyFileSystem locked;
  locked.fail_open_for_writing = true;
  auto unopenable = read_document(store, path, locked);
  ASSERT_TRUE(unopenable);
  EXPECT_TRUE(unopenable->readOnly);

  // Declared after dir and so destroyed before it. The order matters because a file with the
  // immutable attribute cannot be deleted, even by root.
  ImmutableFlag immutable(path);
  // The skip stands last so that the two checks above still run where the attribute cannot be set.
  if (!immutable.active())
    GTEST_SKIP() << "the immutable attribute is not available here (needs root and ext4 or alike)";
  auto result = read_document(store, path);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->readOnly);
}

TEST(ReadDocument, FailuresOfTheFileSystem) {
  TempDir dir;
  const std::string path = dir.file("doc.bpmn");
  write_file(path, "<x/>");
  const std::string grown = dir.file("grown.bpmn");
  // One byte over the limit on disk. With reported_size = 10 it passes a check of the announced
  // size, so the limit has to be applied again to the bytes actually read.
  write_file(grown, std::string(52'428'801, 'a'));
  struct Case {
    const char* name;
    std::string path;
    // Lambdas without captures convert to this plain function pointer. Each sets one fault on a
    // newly made FaultyFileSystem, so faults do not add up from case to case.
    void (*arrange)(FaultyFileSystem&);
    const char* error;
  };
  // fail_metadata_call picks which metadata query fails: the first gives the general "cannot read
  // the file" message, the second the one about the file's information. Adding a metadata query to
  // read_document shifts these numbers.
  const Case cases[] = {
      {"network file system", path, [](FaultyFileSystem& f) { f.network = true; },
       "Đường dẫn mạng hoặc thiết bị không được phép."},
      {"metadata unreadable", path, [](FaultyFileSystem& f) { f.fail_metadata_call = 1; },
       "Không thể đọc tệp BPMN."},
      {"size unreadable", path, [](FaultyFileSystem& f) { f.fail_metadata_call = 2; },
       "Không thể đọc thông tin tệp BPMN."},
      {"open fails", path, [](FaultyFileSystem& f) { f.read_status = ReadStatus::OpenFailed; },
       "Không thể mở tệp BPMN."},
      {"read fails", path, [](FaultyFileSystem& f) { f.read_status = ReadStatus::ReadFailed; },
       "Không thể đọc tệp BPMN."},
      {"file grew after its size was read", grown, [](FaultyFileSystem& f) { f.reported_size = 10; },
       "Tệp BPMN vượt quá giới hạn 50 MB."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultyFileSystem faulty;
    c.arrange(faulty);
    DocumentStore store;
    auto result = read_document(store, c.path, faulty);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(ReadDocument, BrokenGrantTableEndsTheRead) {
  TempDir dir;
  write_file(dir.file("doc.bpmn"), "<x/>");
  DocumentStore store;
  // Nothing here catches the exception, so it has to end inside with(), and it leaves the table
  // unusable. The document below is fine in itself, but it is refused because no grant can be
  // recorded for it.
  store.grants.with([](auto&) { throw 1; });
  auto result = read_document(store, dir.file("doc.bpmn"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể tạo quyền truy cập tài liệu.");
}

// Not limited to Windows builds: the fake file system brings the Windows path rules to any host.
TEST(ReadDocument, WindowsPaths) {
  FakeWindowsFileSystem win;
  win.canonical[R"(C:\plans\a.bpmn)"] = R"(\\?\C:\plans\a.bpmn)";
  win.canonical[R"(\\?\C:\plans\a.bpmn)"] = R"(\\?\C:\plans\a.bpmn)";
  // Two ways for a drive letter to be remote. Z: shows it by resolving to a UNC path, while Y:
  // keeps its letter and is recognised only through network_paths. Neither can be refused from the
  // text of the given path alone.
  win.canonical[R"(Z:\plans\a.bpmn)"] = R"(\\?\UNC\server\share\plans\a.bpmn)";
  win.canonical[R"(Y:\a.bpmn)"] = R"(\\?\Y:\a.bpmn)";
  win.network_paths.push_back(R"(\\?\Y:\a.bpmn)");
  // Metadata and contents are stored under the canonical path only, so the plain spelling can be
  // read only if it is resolved before the file is touched.
  win.files[R"(\\?\C:\plans\a.bpmn)"] = FileInfo{FileInfo::Kind::File, 4, false, 0};
  win.contents[R"(\\?\C:\plans\a.bpmn)"] = "<x/>";
  struct Case {
    std::string path;
    const char* error;
  };
  // "C:a.bpmn" depends on the current folder of drive C and "\plans\a.bpmn" on the current drive,
  // so neither counts as absolute. A verbatim prefix is accepted only before a drive letter here:
  // the UNC and Volume forms are refused, the \\?\C: form is read below.
  const Case cases[] = {
      {R"(\\server\share\a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(\\?\UNC\server\share\a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(\\.\PhysicalDrive0\a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(\\?\Volume{1}\a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(C:a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(\plans\a.bpmn)", "Đường dẫn tệp không được phép."},
      {R"(C:\plans\a.txt)", "Phần mở rộng tệp không được hỗ trợ."},
      {R"(Z:\plans\a.bpmn)", "Đường dẫn mạng hoặc thiết bị không được phép."},
      {R"(Y:\a.bpmn)", "Đường dẫn mạng hoặc thiết bị không được phép."},
      {R"(D:\missing.bpmn)", "Tệp BPMN không tồn tại."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DocumentStore store;
    auto result = read_document(store, c.path, win);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
  // Both spellings of one file must give the same payload. The prefix is removed from the path
  // that is shown but kept in the grant.
  for (const std::string path : {R"(C:\plans\a.bpmn)", R"(\\?\C:\plans\a.bpmn)"}) {
    SCOPED_TRACE(path);
    DocumentStore store;
    auto payload = read_document(store, path, win);
    ASSERT_TRUE(payload) << payload.error();
    EXPECT_EQ(payload->path, R"(C:\plans\a.bpmn)");
    EXPECT_EQ(payload->displayName, "a.bpmn");
    EXPECT_EQ(find_grant(store, payload->grantId)->value_or(""), R"(\\?\C:\plans\a.bpmn)");
  }
}

}  // namespace
}  // namespace varno
