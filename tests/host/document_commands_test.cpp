/*
 * Runs the open, save, save-as and export commands on real temporary directories, with scripted
 * dialog answers in place of a user. A DocumentStore ties the document commands together: opening
 * or saving under a chosen name records a grant for a canonical path, and a later save passes only
 * the grant id. Exports take no store and yield no grant. Dialog commands return a result around
 * an optional, so a cancelled dialog is a success that holds nothing, distinct from an error. The
 * user-visible error texts are compared exactly, so rewording a message breaks these tests.
 */
#include "host/document_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "host/file_system.h"
#include "host/grants.h"
#include "host/read_document.h"
#include "host_test_support.h"

namespace varno {
namespace {

using testing::FaultyFileSystem;
using testing::read_file;
using testing::ScriptedDialogs;
using testing::TempDir;
using testing::write_file;

// Both opening and saving as must offer exactly this filter; exports use their own.
const DialogFilter kBpmnFilter{"BPMN 2.0", {"bpmn", "xml"}};
// The 8-byte PNG signature plus 4 more bytes, 12 in all. The tests below cut it to 8 bytes, which
// is just enough, and to 7, which is one too few.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR";

// The form grants and saved paths take. Windows keeps the verbatim \\?\ form the file system
// gives back, which std::filesystem::canonical does not write.
std::string canonical(const std::string& path) {
#ifdef _WIN32
  return platform_file_system().canonicalize(path).value_or("");
#else
  // This overload throws when the path does not exist, so call the helper only once the file has
  // been written.
  return std::filesystem::canonical(path).string();
#endif
}

// The same path as the user sees it, without a verbatim prefix.
std::string shown(const std::string& path) { return display_path(platform_file_system().paths(), path); }

TEST(OpenDocumentDialog, ChoicesAndRead) {
  TempDir dir;
  write_file(dir.file("plan.xml"), "<x/>");
  DocumentStore store;
  ScriptedDialogs dialogs;
  // Answers are consumed one per dialog call, in this order. Adding or moving a call below shifts
  // the answer that each later call receives.
  dialogs.answers = {ScriptedDialogs::cancel(), ScriptedDialogs::remote(),
                     ScriptedDialogs::local(dir.file("plan.xml")),
                     ScriptedDialogs::local(dir.file("gone.bpmn"))};

  auto cancelled = open_document_dialog(store, dialogs);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());

  auto remote = open_document_dialog(store, dialogs);
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Đường dẫn tệp được chọn không hợp lệ.");

  auto opened = open_document_dialog(store, dialogs);
  ASSERT_TRUE(opened && opened->has_value()) << (opened ? "" : opened.error());
  EXPECT_EQ((*opened)->displayName, "plan.xml");
  // The grant holds the full canonical path, while the display name is only its last component.
  EXPECT_EQ(find_grant(store, (*opened)->grantId)->value_or(""), canonical(dir.file("plan.xml")));

  auto missing = open_document_dialog(store, dialogs);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Tệp BPMN không tồn tại.");
  // The filter is recorded for all four calls, including the cancelled and refused ones.
  EXPECT_EQ(dialogs.filters, std::vector<DialogFilter>(4, kBpmnFilter));
}

TEST(SaveDocument, WritesThroughTheGrant) {
  TempDir dir;
  const std::string path = dir.file("Plan.bpmn");
  write_file(path, "<old/>");
  DocumentStore store;
  const std::string grant = *create_grant(store, canonical(path));
  auto saved = save_document(store, grant, "<new/>");
  ASSERT_TRUE(saved) << saved.error();
  // The result carries the same grant id that was passed in: saving again does not replace the
  // caller's grant.
  EXPECT_EQ(*saved, (SavedDocument{shown(canonical(path)), "Plan.bpmn", grant}));
  EXPECT_EQ(read_file(path), "<new/>");
  // Saving and reading share one limit: a text of exactly the limit is written and opens again.
  const std::string atLimit(52'428'800, 'a');
  // 50 * 1024 * 1024 = 52,428,800 bytes, so the limit is inclusive; the refusal test below uses
  // one byte more.
  auto exactly_limit = save_document(store, grant, atLimit);
  ASSERT_TRUE(exactly_limit) << exactly_limit.error();
  auto reopened = read_document(store, path);
  ASSERT_TRUE(reopened) << reopened.error();
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing two 50 MiB strings, as
  // EXPECT_EQ would.
  EXPECT_TRUE(reopened->xml == atLimit);
}

TEST(SaveDocument, Refusals) {
  TempDir dir;
  const std::string path = dir.file("Plan.bpmn");
  write_file(path, "<old/>");
  write_file(dir.file("notes.txt"), "notes");
  DocumentStore store;
  const std::string grant = *create_grant(store, canonical(path));
  const std::string txt_grant = *create_grant(store, canonical(dir.file("notes.txt")));
  struct Case {
    const char* name;
    std::string grant;
    std::string xml;
    const char* error;
  };
  // Each row breaks one rule, except the empty text with an unknown grant, which breaks two and so
  // fixes the order: the text error must win. A path is not accepted in place of a grant id, even
  // when that file has a grant.
  const Case cases[] = {
      {"never issued", "document-1-999", "<x/>", "Quyền truy cập tài liệu không còn hợp lệ."},
      {"made up from a path", path, "<x/>", "Quyền truy cập tài liệu không còn hợp lệ."},
      {"empty text", grant, "", "Tài liệu BPMN đang trống."},
      {"one byte over the limit", grant, std::string(52'428'801, 'a'),
       "Tài liệu BPMN vượt quá giới hạn 50 MB."},
      {"empty text is checked before the grant", "unknown", "", "Tài liệu BPMN đang trống."},
      {"granted file of another kind", txt_grant, "<x/>", "Phần mở rộng tệp không được hỗ trợ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto saved = save_document(store, c.grant, c.xml);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), c.error);
  }
  // Checked after the whole table, so no refused case may have touched either file.
  EXPECT_EQ(read_file(path), "<old/>");
  EXPECT_EQ(read_file(dir.file("notes.txt")), "notes");

  FaultyFileSystem faulty;
  // A flush failure must stop the save before the target is replaced, and the temporary file has
  // to be removed on that way out.
  faulty.fail_flush = true;
  auto failed = save_document(store, grant, "<x/>", faulty);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Không thể đồng bộ dữ liệu tệp tạm.");
  EXPECT_EQ(read_file(path), "<old/>");
  EXPECT_FALSE(dir.has_temporary_file());

  // An exception thrown inside the callback leaves the grants unusable, and later lookups report
  // an error instead of throwing. This has to stay the last step, because the store cannot serve
  // another save afterwards.
  store.grants.with([](auto&) { throw 1; });
  auto broken = save_document(store, grant, "<x/>");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "Không thể đọc quyền truy cập tài liệu.");
}

TEST(SaveDocumentAs, TextChecksComeBeforeTheDialog) {
  DocumentStore store;
  ScriptedDialogs dialogs;
  // No answers are scripted here: both refusals must come before a dialog is shown, which the zero
  // call count confirms.
  auto empty = save_document_as_dialog(store, dialogs, "", "Plan");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "Tài liệu BPMN đang trống.");
  auto large = save_document_as_dialog(store, dialogs, std::string(52'428'801, 'a'), "Plan");
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error(), "Tài liệu BPMN vượt quá giới hạn 50 MB.");
  EXPECT_EQ(dialogs.save_calls, 0);
}

TEST(SaveDocumentAs, ChoicesAndResults) {
  TempDir dir;
  DocumentStore store;
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::cancel(), ScriptedDialogs::remote(),
                     ScriptedDialogs::local(dir.file("Plan")), ScriptedDialogs::local(dir.file("Plan.txt"))};
  // The suggested name is cleaned before it is offered: the colon and slash become hyphens, and
  // the outer spaces and final dot go, giving "Quy trình- A-B".
  auto cancelled = save_document_as_dialog(store, dialogs, "<x/>", " Quy trình: A/B. ");
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());
  // A blank suggestion falls back to "varno-bpmn.bpmn".
  auto remote = save_document_as_dialog(store, dialogs, "<x/>", "");
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Đường dẫn lưu được chọn không hợp lệ.");

  auto saved = save_document_as_dialog(store, dialogs, "<x/>", "Plan");
  ASSERT_TRUE(saved && saved->has_value()) << (saved ? "" : saved.error());
  // The user chose "Plan" without an extension, so ".bpmn" is added to the path. The offered name
  // "Plan" is left without one.
  const std::string written = canonical(dir.file("Plan.bpmn"));
  EXPECT_EQ((*saved)->path, shown(written));
  EXPECT_EQ((*saved)->displayName, "Plan.bpmn");
  EXPECT_EQ(find_grant(store, (*saved)->grantId)->value_or(""), written);
  EXPECT_EQ(read_file(written), "<x/>");

  auto txt = save_document_as_dialog(store, dialogs, "<x/>", "Plan");
  ASSERT_FALSE(txt);
  EXPECT_EQ(txt.error(), "Phần mở rộng tệp không được hỗ trợ.");

  EXPECT_EQ(dialogs.offered_names,
            (std::vector<std::string>{"Quy trình- A-B", "varno-bpmn.bpmn", "Plan", "Plan"}));
  EXPECT_EQ(dialogs.filters, std::vector<DialogFilter>(4, kBpmnFilter));
  // The refused "Plan.txt" must not be created, nor may a temporary file remain.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"Plan.bpmn"});
}

TEST(SaveDocumentAs, TwoSavesToOneFileGiveTwoUsableGrants) {
  TempDir dir;
  DocumentStore store;
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::local(dir.file("Plan.bpmn")),
                     ScriptedDialogs::local(dir.file("Plan.bpmn"))};
  auto first = save_document_as_dialog(store, dialogs, "<one/>", "Plan");
  auto second = save_document_as_dialog(store, dialogs, "<two/>", "Plan");
  ASSERT_TRUE(first && first->has_value() && second && second->has_value());
  // Grants are not shared per path: each save-as issues a new id, and the older one must keep
  // working after the newer one exists.
  EXPECT_NE((*first)->grantId, (*second)->grantId);
  ASSERT_TRUE(save_document(store, (*first)->grantId, "<three/>"));
  EXPECT_EQ(read_file(dir.file("Plan.bpmn")), "<three/>");
  ASSERT_TRUE(save_document(store, (*second)->grantId, "<four/>"));
  EXPECT_EQ(read_file(dir.file("Plan.bpmn")), "<four/>");
}

TEST(SaveDocumentAs, LinkIsNotOverwritten) {
#ifdef _WIN32
  // The skip returns from the test at run time, but the code after it must still compile on
  // Windows.
  GTEST_SKIP() << "Wine cannot create symbolic links (Windows needs a privilege for them)";
#endif
  TempDir dir;
  write_file(dir.file("target.bpmn"), "<target/>");
  std::filesystem::create_symlink(dir.file("target.bpmn"), dir.file("link.bpmn"));
  DocumentStore store;
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::local(dir.file("link.bpmn"))};
  auto result = save_document_as_dialog(store, dialogs, "<x/>", "Plan");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể ghi đè qua liên kết tệp.");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.bpmn")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.file("link.bpmn")), dir.file("target.bpmn"));
  EXPECT_EQ(read_file(dir.file("target.bpmn")), "<target/>");
  // The counter still being zero shows that the refusal came before a grant was issued.
  EXPECT_EQ(store.next_grant.load(), 0u);
}

TEST(SaveDocumentAs, FileStaysWrittenWhenNoGrantCanBeMade) {
  TempDir dir;
  DocumentStore store;
  // Breaks the grants before the save. The file is written first and the grant made afterwards, so
  // the command returns an error although the new content is already on disk.
  store.grants.with([](auto&) { throw 1; });
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::local(dir.file("Plan.bpmn"))};
  auto result = save_document_as_dialog(store, dialogs, "<x/>", "Plan");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Không thể tạo quyền truy cập tài liệu.");
  EXPECT_EQ(read_file(dir.file("Plan.bpmn")), "<x/>");
}

TEST(Export, DataChecksComeBeforeTheDialog) {
  ScriptedDialogs dialogs;
  struct Case {
    const char* name;
    bool png;
    std::string data;
    const char* error;
  };
  // The oversized rows start with valid content, so only their length can fail: "<svg>" gives 5
  // bytes over the limit and kPng gives 12. The byte \x88 is 136, one below the required 137.
  const Case cases[] = {
      {"svg without <svg", false, "<html/>", "Dữ liệu SVG không hợp lệ hoặc quá lớn."},
      {"svg test is case-sensitive", false, "<SVG/>", "Dữ liệu SVG không hợp lệ hoặc quá lớn."},
      {"empty svg", false, "", "Dữ liệu SVG không hợp lệ hoặc quá lớn."},
      {"svg over 50 MiB", false, "<svg>" + std::string(52'428'800, ' '),
       "Dữ liệu SVG không hợp lệ hoặc quá lớn."},
      {"png whose first byte is not 137", true, "\x88" + kPng.substr(1),
       "Dữ liệu PNG không hợp lệ hoặc quá lớn."},
      {"png of 7 bytes", true, kPng.substr(0, 7), "Dữ liệu PNG không hợp lệ hoặc quá lớn."},
      {"png over 50 MiB", true, kPng + std::string(52'428'800, '\0'),
       "Dữ liệu PNG không hợp lệ hoặc quá lớn."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result =
        c.png ? export_png_dialog(dialogs, c.data, "Plan") : export_svg_dialog(dialogs, c.data, "Plan");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_EQ(dialogs.save_calls, 0);
}

TEST(Export, WritesTheChosenFileWithoutAGrant) {
  TempDir dir;
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::local(dir.file("Plan")), ScriptedDialogs::local(dir.file("pic.png")),
                     ScriptedDialogs::local(dir.file("exact.png"))};
  // The "<svg" marker may follow other text, here an XML declaration. The suggested "Plan.bpmn" is
  // offered unchanged, while the chosen "Plan" becomes "Plan.svg".
  auto svg = export_svg_dialog(dialogs, "<?xml?><svg/>", "Plan.bpmn");
  ASSERT_TRUE(svg && svg->has_value()) << (svg ? "" : svg.error());
  EXPECT_EQ(**svg, (ExportedFile{shown(canonical(dir.file("Plan.svg"))), "Plan.svg"}));
  EXPECT_EQ(read_file(dir.file("Plan.svg")), "<?xml?><svg/>");

  // Cleaning this name leaves nothing, so the default "varno-bpmn.png" is offered.
  auto png = export_png_dialog(dialogs, kPng, "  . . ");
  ASSERT_TRUE(png && png->has_value());
  EXPECT_EQ(read_file(dir.file("pic.png")), kPng);
  // The bare signature is enough, since nothing after it is checked. The 200-character name is cut
  // to 120.
  auto exact = export_png_dialog(dialogs, kPng.substr(0, 8), std::string(200, 'p'));
  ASSERT_TRUE(exact && exact->has_value());

  EXPECT_EQ(dialogs.filters,
            (std::vector<DialogFilter>{{"SVG", {"svg"}}, {"PNG", {"png"}}, {"PNG", {"png"}}}));
  EXPECT_EQ(dialogs.offered_names,
            (std::vector<std::string>{"Plan.bpmn", "varno-bpmn.png", std::string(120, 'p')}));
  EXPECT_FALSE(dir.has_temporary_file());
}

TEST(Export, DialogOutcomes) {
  TempDir dir;
  ScriptedDialogs dialogs;
  dialogs.answers = {ScriptedDialogs::cancel(), ScriptedDialogs::remote(),
                     ScriptedDialogs::local(dir.file("a.bpmn"))};
  auto cancelled = export_svg_dialog(dialogs, "<svg/>", "");
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(cancelled->has_value());
  EXPECT_EQ(dialogs.offered_names, std::vector<std::string>{"varno-bpmn.svg"});
  auto remote = export_svg_dialog(dialogs, "<svg/>", "");
  ASSERT_FALSE(remote);
  EXPECT_EQ(remote.error(), "Đường dẫn xuất được chọn không hợp lệ.");
  // Unlike an absent extension, a wrong one is refused rather than replaced: "a.bpmn" does not
  // turn into "a.svg".
  auto wrong = export_svg_dialog(dialogs, "<svg/>", "");
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "Phần mở rộng tệp không được hỗ trợ.");
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace varno
