/*
 * Checks how a save gets its file name and its target: sanitize_file_name turns free text into a
 * name that can be offered, and validate_save_target decides whether a chosen path may be written
 * and returns it in canonical form. The latter takes the extension to add when there is none, the
 * list of accepted ones and, optionally, a file system. The tests use real folders, a
 * FaultyFileSystem and a FakeWindowsFileSystem, and compare either the full target path or the
 * exact refusal message.
 */
#include "host/save_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "host_test_support.h"

namespace varno {
namespace {

using testing::FakeWindowsFileSystem;
using testing::FaultyFileSystem;
using testing::TempDir;
using testing::write_file;

// Every forbidden or control character becomes one "-", then white space and trailing dots go from
// the ends. " Quy trình: A/B. " loses its outer spaces and the last dot, and ":" and "/" turn into
// dashes: "Quy trình- A-B". If nothing is left, the fallback name is used as given.
TEST(SanitizeFileName, OfferedNames) {
  struct Case {
    const char* name;
    std::string input;
    std::string offered;
  };
  // The cut must come before the trimming: 119 letters, a space and "b" are 121 characters, the
  // cut to 120 drops the "b", and the trimming then drops the space. In the other order the name
  // would end in a space. The split literals keep the letters "c" and "d" from being read as
  // further hex digits of the escapes before them.
  const Case cases[] = {
      {"example", " Quy trình: A/B. ", "Quy trình- A-B"},
      {"only spaces and dots", "  . . ", "varno-bpmn.svg"},
      {"empty", "", "varno-bpmn.svg"},
      {"forbidden characters", "a<>:\"/\\|?*b", "a---------b"},
      {"control characters",
       "a\tb\x7F"
       "c\xC2\x85"
       "d",
       "a-b-c-d"},
      {"unicode white space at both ends", "\xC2\xA0Plan\xE3\x80\x80", "Plan"},
      {"trailing dots", "Plan...", "Plan"},
      {"inner dots stay", "v1.2.bpmn", "v1.2.bpmn"},
      {"cut to 120 before trimming", std::string(119, 'a') + " b", std::string(119, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sanitize_file_name(c.input, "varno-bpmn.svg"), c.offered);
  }
  EXPECT_EQ(sanitize_file_name(std::string(200, 'x'), "f"), std::string(120, 'x'));
  std::string vietnamese;
  // This letter takes three bytes in UTF-8, so 130 of them are 390 bytes. A limit of 120 bytes
  // would keep only 40 letters instead of 120.
  for (int i = 0; i < 130; ++i) vietnamese += "ệ";
  std::string cut;
  for (int i = 0; i < 120; ++i) cut += "ệ";
  EXPECT_EQ(sanitize_file_name(vietnamese, "f"), cut);  // characters, not bytes
}

TEST(ValidateSaveTarget, ChecksInOrder) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX paths, symbolic links and a named pipe (mkfifo); the Windows rules are in "
                  "WindowsPaths";
#else
  TempDir dir;
  // The returned target is the resolved folder plus the file name, so the expected paths must
  // start from the canonical folder too.
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  write_file(dir.file("existing.bpmn"), "old");
  write_file(dir.file("a-file"), "x");
  write_file(dir.file("target.bpmn"), "t");
  std::filesystem::create_symlink(dir.file("target.bpmn"), dir.file("link.bpmn"));
  // A check that follows links would find no file here and take the name as free. Only a look at
  // the link itself can refuse it.
  std::filesystem::create_symlink(dir.file("nowhere.bpmn"), dir.file("dangling.bpmn"));
  std::filesystem::create_directory(dir.file("sub"));
  // A link is refused only as the last part of the path. A linked folder is allowed and resolved,
  // so "sublink/in-sub.bpmn" becomes "sub/in-sub.bpmn".
  std::filesystem::create_directory_symlink(dir.file("sub"), dir.file("sublink"));
  ASSERT_EQ(::mkfifo(dir.file("pipe.bpmn").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string target;  // empty when refused
    const char* error;
  };
  // "Plan" has no extension and gets ".bpmn", while "Plan." has an empty one and is refused.
  // "Plan.XML" is accepted and keeps its case. A ".." is refused even where it would lead back
  // into the same folder, and a parent that is a file gives the same message as a missing parent.
  const Case cases[] = {
      {dir.file("Plan"), folder + "/Plan.bpmn", nullptr},
      {dir.file("Plan.XML"), folder + "/Plan.XML", nullptr},
      {dir.file("existing.bpmn"), folder + "/existing.bpmn", nullptr},
      {dir.file("sublink/in-sub.bpmn"), folder + "/sub/in-sub.bpmn", nullptr},
      {"Plan.bpmn", "", "Đường dẫn lưu không được phép."},
      {"Plan", "", "Đường dẫn lưu không được phép."},
      {dir.file("Plan.txt"), "", "Phần mở rộng tệp không được hỗ trợ."},
      {dir.file("Plan."), "", "Phần mở rộng tệp không được hỗ trợ."},
      {"/", "", "Phần mở rộng tệp không được hỗ trợ."},
      {dir.file("sub/../Plan.bpmn"), "", "Đường dẫn lưu không hợp lệ."},
      {dir.file("link.bpmn"), "", "Không thể ghi đè qua liên kết tệp."},
      {dir.file("dangling.bpmn"), "", "Không thể ghi đè qua liên kết tệp."},
      {dir.file("missing/Plan.bpmn"), "", "Thư mục lưu không tồn tại hoặc không truy cập được."},
      {dir.file("a-file/Plan.bpmn"), "", "Thư mục lưu không tồn tại hoặc không truy cập được."},
      {dir.file("pipe.bpmn"), "", "Không thể lưu vào đường dẫn mạng hoặc thiết bị."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto target = validate_save_target(c.path, "bpmn", {"bpmn", "xml"});
    if (c.error) {
      ASSERT_FALSE(target);
      EXPECT_EQ(target.error(), c.error);
    } else {
      ASSERT_TRUE(target) << target.error();
      EXPECT_EQ(*target, c.target);
    }
  }
  // Nothing was created or changed by the checks.
  EXPECT_EQ(testing::read_file(dir.file("target.bpmn")), "t");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bpmn")));
#endif
}

TEST(ValidateSaveTarget, ExportExtensions) {
#ifdef _WIN32
  GTEST_SKIP() << "expects the POSIX form folder + \"/Plan.svg\"; WindowsPaths covers the Windows form";
#endif
  TempDir dir;
  const std::string folder = std::filesystem::canonical(dir.path()).string();
  // The accepted list decides, not the function: ".bpmn" is refused below because an export allows
  // only "svg".
  EXPECT_EQ(*validate_save_target(dir.file("Plan"), "svg", {"svg"}), folder + "/Plan.svg");
  auto wrong = validate_save_target(dir.file("Plan.bpmn"), "svg", {"svg"});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "Phần mở rộng tệp không được hỗ trợ.");
}

TEST(ValidateSaveTarget, FailuresOfTheFileSystem) {
  TempDir dir;
  write_file(dir.file("existing.bpmn"), "old");
  FaultyFileSystem unreadable;
  // If the target's own metadata cannot be read, nobody can tell whether it is a link, so the save
  // is refused instead of going ahead.
  unreadable.fail_link_metadata = true;
  auto unchecked = validate_save_target(dir.file("existing.bpmn"), "bpmn", {"bpmn", "xml"}, unreadable);
  ASSERT_FALSE(unchecked);
  EXPECT_EQ(unchecked.error(), "Không thể kiểm tra tệp đích.");

  FaultyFileSystem network;
  network.network = true;
  // "new.bpmn" does not exist yet, so this refusal cannot rest on metadata of the target itself.
  auto remote = validate_save_target(dir.file("new.bpmn"), "bpmn", {"bpmn", "xml"}, network);
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Không thể lưu vào đường dẫn mạng hoặc thiết bị.");
}

TEST(ValidateSaveTarget, WindowsPaths) {
  FakeWindowsFileSystem win;
  // Only folders are registered, since the target need not exist: the folder is resolved and the
  // name joined to it with a backslash.
  win.canonical[R"(C:\plans)"] = R"(\\?\C:\plans)";
  win.files[R"(\\?\C:\plans)"] = FileInfo{FileInfo::Kind::Directory, 0, false, 0};
  // A key of its own, because the folder part of "C:/plans/Plan.xml" is looked up with its forward
  // slashes. The result has backslashes only.
  win.canonical["C:/plans"] = R"(\\?\C:\plans)";
  win.canonical[R"(Z:\plans)"] = R"(\\?\UNC\server\share\plans)";
  struct Case {
    std::string path;
    std::string target;
    const char* error;
  };
  const Case cases[] = {
      {R"(C:\plans\Plan)", R"(\\?\C:\plans\Plan.bpmn)", nullptr},
      {R"(C:/plans/Plan.xml)", R"(\\?\C:\plans\Plan.xml)", nullptr},
      {R"(Z:\plans\Plan.bpmn)", "", "Không thể lưu vào đường dẫn mạng hoặc thiết bị."},
      {R"(\\server\share\Plan.bpmn)", "", "Đường dẫn lưu không được phép."},
      {R"(\\?\UNC\server\share\Plan.bpmn)", "", "Đường dẫn lưu không được phép."},
      {R"(C:Plan.bpmn)", "", "Đường dẫn lưu không được phép."},
      {R"(C:\plans\..\Plan.bpmn)", "", "Đường dẫn lưu không hợp lệ."},
      {R"(D:\nowhere\Plan.bpmn)", "", "Thư mục lưu không tồn tại hoặc không truy cập được."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto target = validate_save_target(c.path, "bpmn", {"bpmn", "xml"}, win);
    if (c.error) {
      ASSERT_FALSE(target);
      EXPECT_EQ(target.error(), c.error);
    } else {
      ASSERT_TRUE(target) << target.error();
      EXPECT_EQ(*target, c.target);
    }
  }
}

}  // namespace
}  // namespace varno
