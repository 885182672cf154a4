/*
 * Runs tables of sample paths through the Windows and POSIX path rules and compares each answer
 * with the expected one. Both rule sets are reached through PathSyntax and treat paths as text, so
 * Windows rules are tested on any platform and no sample has to exist on disk. PathCase rows go
 * through check, while separate tests cover joining, display forms, added extensions and the
 * numbers that mark network file systems.
 */
#include "host/path_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/network_filesystem_types.h"
#include "host/read_document.h"

namespace varno {
namespace {

// One path and the answers expected for it. In the optional fields an empty string and no value
// mean different things, so they must not be merged.
struct PathCase {
  std::string path;
  bool absolute;
  PathPrefix prefix;
  std::optional<std::string> file_name;
  // Empty for a bare name such as "a.bpmn", but no value for a root such as "/", which has nothing
  // above it.
  std::optional<std::string> parent;
  // Without the dot. "a." has an empty extension, while ".hidden" has none because its only dot
  // comes first.
  std::optional<std::string> extension;
  // True when a whole component is "..", wherever it stands in the path.
  bool dot_dot;
};

void check(const PathSyntax& paths, const PathCase& c) {
  // All rows share the checks below, so a failure needs the path beside it to be traced to its
  // row.
  SCOPED_TRACE(c.path);
  EXPECT_EQ(paths.is_absolute(c.path), c.absolute);
  EXPECT_EQ(paths.prefix(c.path), c.prefix);
  EXPECT_EQ(paths.file_name(c.path), c.file_name);
  EXPECT_EQ(paths.parent(c.path), c.parent);
  EXPECT_EQ(paths.extension(c.path), c.extension);
  EXPECT_EQ(paths.has_parent_component(c.path), c.dot_dot);
}

TEST(WindowsPathRules, PrefixesComponentsAndExtensions) {
  using P = PathPrefix;
  const auto none = std::nullopt;
  // An absolute path needs more than a drive or a leading separator: "C:plans" has only the drive
  // and "\plans" only the separator, so both are relative. Either slash separates components,
  // except after "\\?\", where only the backslash does; "\\?\C:/plans/a.bpmn" is thus all prefix
  // and has no file name. A share needs both server and share, so "\\server" alone has no prefix.
  // Parents keep the slashes as written, and "a.tar.gz" has the extension "gz".
  const PathCase cases[] = {
      {R"(C:\plans\a.bpmn)", true, P::Drive, "a.bpmn", R"(C:\plans)", "bpmn", false},
      {R"(c:/plans/a.BPMN)", true, P::Drive, "a.BPMN", "c:/plans", "BPMN", false},
      {R"(C:plans\a.bpmn)", false, P::Drive, "a.bpmn", "C:plans", "bpmn", false},
      {R"(\plans\a.bpmn)", false, P::None, "a.bpmn", R"(\plans)", "bpmn", false},
      {R"(plans\a.xml)", false, P::None, "a.xml", "plans", "xml", false},
      {"a.bpmn", false, P::None, "a.bpmn", "", "bpmn", false},
      {R"(\\?\C:\plans\a.bpmn)", true, P::VerbatimDrive, "a.bpmn", R"(\\?\C:\plans)", "bpmn", false},
      {R"(\\?\C:/plans/a.bpmn)", true, P::OtherVerbatim, none, none, none, false},
      {R"(\\server\share\a.bpmn)", true, P::Share, "a.bpmn", R"(\\server\share\)", "bpmn", false},
      {"//server/share/a.bpmn", true, P::Share, "a.bpmn", "//server/share/", "bpmn", false},
      {R"(\\server)", false, P::None, "server", "\\", none, false},
      {R"(\\.\COM1)", true, P::Device, none, none, none, false},
      {R"(\\.\pipe\x.bpmn)", true, P::Device, "x.bpmn", R"(\\.\pipe\)", "bpmn", false},
      {R"(\\?\UNC\server\share\a.bpmn)", true, P::VerbatimShare, "a.bpmn", R"(\\?\UNC\server\share\)", "bpmn",
       false},
      {R"(\\?\Volume{1234}\a.bpmn)", true, P::OtherVerbatim, "a.bpmn", R"(\\?\Volume{1234}\)", "bpmn", false},
      {R"(C:\plans\..\a.bpmn)", true, P::Drive, "a.bpmn", R"(C:\plans\..)", "bpmn", true},
      {R"(C:\a\..)", true, P::Drive, none, R"(C:\a)", none, true},
      {R"(C:\)", true, P::Drive, none, none, none, false},
      {R"(C:\.hidden)", true, P::Drive, ".hidden", R"(C:\)", none, false},
      {R"(C:\a.)", true, P::Drive, "a.", R"(C:\)", "", false},
      {R"(C:\.\dir\.\a.tar.gz)", true, P::Drive, "a.tar.gz", R"(C:\.\dir)", "gz", false},
  };
  for (const PathCase& c : cases) check(windows_path_syntax(), c);
}

TEST(PosixPathRules, AbsolutePathsStandForDrives) {
  using P = PathPrefix;
  const auto none = std::nullopt;
  // A leading slash is what makes a path absolute, and it is reported as a drive. Backslash and
  // colon are ordinary characters here, so "C:\x.bpmn" is a single file name. A trailing slash is
  // ignored: "/p/Plan/" has the name "Plan" and the parent "/p".
  const PathCase cases[] = {
      {"/tmp/a.bpmn", true, P::Drive, "a.bpmn", "/tmp", "bpmn", false},
      {"//tmp/a.bpmn", true, P::Drive, "a.bpmn", "//tmp", "bpmn", false},
      {"/a.bpmn", true, P::Drive, "a.bpmn", "/", "bpmn", false},
      {"/", true, P::Drive, none, none, none, false},
      {"a.bpmn", false, P::None, "a.bpmn", "", "bpmn", false},
      {"/a/../b.xml", true, P::Drive, "b.xml", "/a/..", "xml", true},
      {"/a/..", true, P::Drive, none, "/a", none, true},
      {"/p/Plan/", true, P::Drive, "Plan", "/p", none, false},
      {"/p/.bpmn", true, P::Drive, ".bpmn", "/p", none, false},
      {R"(/p/C:\x.bpmn)", true, P::Drive, R"(C:\x.bpmn)", "/p", "bpmn", false},
  };
  for (const PathCase& c : cases) check(posix_path_syntax(), c);
}

TEST(PathRules, Join) {
  struct Case {
    const PathSyntax& paths;
    std::string folder, name, joined;
  };
  // An absolute name replaces the folder, while "\x.bpmn" keeps only the folder's drive and gives
  // "C:\x.bpmn". A separator is added only where one is missing. None is added after a bare "C:",
  // since "C:\a.bpmn" would point to the drive's root instead of its current folder, nor after an
  // empty folder, since that would make the name absolute on POSIX.
  const Case cases[] = {
      {windows_path_syntax(), R"(C:\work)", "a.bpmn", R"(C:\work\a.bpmn)"},
      {windows_path_syntax(), R"(C:\work\)", "a.bpmn", R"(C:\work\a.bpmn)"},
      {windows_path_syntax(), R"(C:\work)", R"(D:\x.bpmn)", R"(D:\x.bpmn)"},
      {windows_path_syntax(), R"(C:\work)", R"(\x.bpmn)", R"(C:\x.bpmn)"},
      {windows_path_syntax(), R"(C:\work)", R"(\\srv\sh\x.bpmn)", R"(\\srv\sh\x.bpmn)"},
      {windows_path_syntax(), "C:", "a.bpmn", "C:a.bpmn"},
      {windows_path_syntax(), "", "a.bpmn", "a.bpmn"},
      {posix_path_syntax(), "/work", "a.bpmn", "/work/a.bpmn"},
      {posix_path_syntax(), "/work/", "a.bpmn", "/work/a.bpmn"},
      {posix_path_syntax(), "/work", "/x.bpmn", "/x.bpmn"},
      {posix_path_syntax(), "", "a.bpmn", "a.bpmn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " + " + c.name);
    EXPECT_EQ(c.paths.join(c.folder, c.name), c.joined);
  }
}

TEST(PathRules, DisplayFormsAndNames) {
  const PathSyntax& win = windows_path_syntax();
  EXPECT_EQ(display_path(win, R"(\\?\C:\plans\a.bpmn)"), R"(C:\plans\a.bpmn)");
  // Dropping only "\\?\" would leave "UNC\srv\...", so the whole "\\?\UNC\" becomes "\\".
  EXPECT_EQ(display_path(win, R"(\\?\UNC\srv\sh\a.bpmn)"), R"(\\srv\sh\a.bpmn)");
  EXPECT_EQ(display_path(win, R"(C:\plans\a.bpmn)"), R"(C:\plans\a.bpmn)");
  EXPECT_EQ(display_name(win, R"(\\?\C:\plans\Quy trình.bpmn)"), "Quy trình.bpmn");
  // A root has no file name, so a fixed default name is shown instead.
  EXPECT_EQ(display_name(win, R"(\\?\C:\)"), "varno-bpmn.bpmn");

  const PathSyntax& posix = posix_path_syntax();
  // The byte E9 is not valid UTF-8 before a dot. It is replaced by U+FFFD, which is EF BF BD in
  // UTF-8, so the text shown is valid even when the file name is not.
  EXPECT_EQ(display_path(posix, "/tmp/caf\xE9.bpmn"), "/tmp/caf\xEF\xBF\xBD.bpmn");
  EXPECT_EQ(display_name(posix, "/tmp/caf\xE9.bpmn"), "caf\xEF\xBF\xBD.bpmn");
  EXPECT_EQ(display_name(posix, "/"), "varno-bpmn.bpmn");
}

TEST(PathRules, AppendExtension) {
  EXPECT_EQ(windows_path_syntax().append_extension(R"(C:\plans\Plan)", "bpmn"), R"(C:\plans\Plan.bpmn)");
  EXPECT_EQ(posix_path_syntax().append_extension("/p/Plan", "bpmn"), "/p/Plan.bpmn");
  // The trailing slash is dropped first; otherwise the result would be "/p/Plan/.svg", a different
  // file inside the folder.
  EXPECT_EQ(posix_path_syntax().append_extension("/p/Plan/", "svg"), "/p/Plan.svg");
  // The extension is added and does not replace anything, even when the name already contains a
  // dot.
  EXPECT_EQ(posix_path_syntax().append_extension("/p/.hidden", "png"), "/p/.hidden.png");
  // With no file name to extend, as here and for "..", the path comes back unchanged.
  EXPECT_EQ(posix_path_syntax().append_extension("/", "bpmn"), "/");
  EXPECT_EQ(posix_path_syntax().append_extension("/a/..", "bpmn"), "/a/..");
}

TEST(PathRules, NetworkFileSystemTypes) {
  EXPECT_TRUE(is_network_filesystem_type(0x6969));       // NFS
  // This number and the next have the top bit of 32 set. Passed through a signed 32-bit field they
  // turn negative, and widening that to 64 bits no longer gives the value tested here.
  EXPECT_TRUE(is_network_filesystem_type(0xFF534D42));   // CIFS
  EXPECT_TRUE(is_network_filesystem_type(0xFE534D42));   // SMB2
  EXPECT_TRUE(is_network_filesystem_type(0x517B));       // SMB
  // Local file systems, on disk or in memory, must not count as network ones.
  EXPECT_FALSE(is_network_filesystem_type(0xEF53));      // ext4
  EXPECT_FALSE(is_network_filesystem_type(0x01021994));  // tmpfs
  EXPECT_FALSE(is_network_filesystem_type(0x9123683E));  // btrfs
}

}  // namespace
}  // namespace varno
