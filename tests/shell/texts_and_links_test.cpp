/*
 * Checks the shell's text, window-title and link helpers by calling each with fixed input and
 * comparing the returned value. The tests share no state, so their order does not matter. The two
 * table-driven ones name the failing row through SCOPED_TRACE. Vietnamese wording is compared as
 * literal UTF-8, so a changed word, blank or punctuation mark in a user-visible text fails here.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/document_state.h"
#include "shell/error_text.h"
#include "shell/link_policy.h"
#include "shell/texts.h"

namespace varno {
namespace {

// Counts copies of the piece, not bytes: 500 copies of "ệ" are 500 UTF-16 code units but 1500
// bytes of UTF-8. That difference is what shows the cut is not made by bytes.
std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The pair cases sit on either side of the limit. After 239 letters the clef would need units 240
// and 241, so it is dropped whole and 239 units remain; after 238 it fills 239 and 240 exactly and
// only the "b" is lost. Half a pair could not be written as valid UTF-8.
TEST(ErrorText, CollapsesWhiteSpaceCutsAt240CodeUnitsAndFallsBack) {
  const std::string vietnamese500 = repeat("ệ", 500);
  const std::string ascii500 = repeat("a", 500);
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, two UTF-16 code units
  const struct {
    const char* name;
    std::string error;
    std::string expected;
  } cases[] = {
      {"as it is", "Tệp BPMN không tồn tại.", "Tệp BPMN không tồn tại."},
      {"white space runs", "  Không\tthể\n\n  lưu\r\n ", "Không thể lưu"},
      {"unicode spaces", "a\u00A0\u2003b\u3000\uFEFFc", "a b c"},
      {"500 characters", ascii500, repeat("a", 240)},
      {"500 Vietnamese characters", vietnamese500, repeat("ệ", 240)},
      {"a pair split by the cut is left out", repeat("a", 239) + clef + "b", repeat("a", 239)},
      {"a pair that fits stays", repeat("a", 238) + clef + "b", repeat("a", 238) + clef},
      {"only blanks", " \n\t ", "fallback"},
      {"empty", "", "fallback"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorText(c.error, "fallback"), c.expected);
  }
}

TEST(ErrorText, TakesAnExceptionsMessage) {
  EXPECT_EQ(errorText(std::runtime_error(" XML  không hợp lệ. "), "x"), "XML không hợp lệ.");
}

TEST(ShellTexts, ComposedTexts) {
  EXPECT_EQ(shell_text::openedStatus("a.bpmn", false), "Đã mở a.bpmn");
  EXPECT_EQ(shell_text::openedStatus("a.bpmn", true), "Đã mở a.bpmn (chỉ đọc; Lưu sẽ mở Lưu thành)");
  EXPECT_EQ(shell_text::savedStatus("b.bpmn"), "Đã lưu b.bpmn");
  EXPECT_EQ(shell_text::exportedStatus("c.svg"), "Đã xuất c.svg");
  EXPECT_EQ(shell_text::dirtyQuestion("Quy trình.bpmn", "thoát ứng dụng"),
            "“Quy trình.bpmn” có thay đổi chưa lưu. Bạn muốn lưu trước khi thoát ứng dụng?");
  EXPECT_EQ(shell_text::updateReadyTitle("0.2.0"), "Varno BPMN 0.2.0 đã tải xong");
  EXPECT_EQ(shell_text::versionLine("0.1.0-beta.1"), "Phiên bản 0.1.0-beta.1");
  EXPECT_EQ(shell_text::missingElementMessage("save-button"), "Missing required UI element: save-button");
}

TEST(DocumentState, FreshStateAndWindowTitle) {
  const DocumentState fresh = freshDocumentState();
  EXPECT_EQ(fresh.path, std::nullopt);
  EXPECT_EQ(fresh.grantId, std::nullopt);
  EXPECT_EQ(fresh.displayName, "Chưa đặt tên.bpmn");
  EXPECT_FALSE(fresh.dirty);
  EXPECT_FALSE(fresh.readOnly);
  // The third value is the dirty flag, which puts the star before the name; clearing it below must
  // remove the star and nothing else.
  DocumentState dirty{"/a/Quy trình.bpmn", "Quy trình.bpmn", true, false, "g"};
  EXPECT_EQ(windowTitle(dirty), "*Quy trình.bpmn — Varno BPMN");
  dirty.dirty = false;
  EXPECT_EQ(windowTitle(dirty), "Quy trình.bpmn — Varno BPMN");
}

// The result is the normalised address, not the text passed in: host in lower case, port 443
// dropped, blanks trimmed, an empty user part removed. The host is compared as a whole, so a
// longer name that merely starts or ends with an accepted one is refused. A user name or password
// refuses the address even when its host is accepted.
TEST(LinkPolicy, OnlyHttpsAddressesOnTheMakersHostsPass) {
  const struct {
    const char* address;
    std::optional<std::string> opened;
  } cases[] = {
      {"https://varno.dev", "https://varno.dev/"},
      {"https://www.varno.dev/tai-ve?x=1#a", "https://www.varno.dev/tai-ve?x=1#a"},
      {"https://tools.varno.dev:8443/api", "https://tools.varno.dev:8443/api"},
      {"https://tools.varno.dev:443/api", "https://tools.varno.dev/api"},
      {"HTTPS://VARNO.DEV/Path", "https://varno.dev/Path"},
      {"  https://varno.dev/a\n ", "https://varno.dev/a"},
      {"https://@varno.dev/", "https://varno.dev/"},
      {"https://var%6Eo.dev/", "https://varno.dev/"},
      {"http://varno.dev", std::nullopt},
      {"http://varno.dev:443/", std::nullopt},
      {"https://user@varno.dev", std::nullopt},
      {"https://:secret@varno.dev", std::nullopt},
      {"https://user:pw@varno.dev:8443/", std::nullopt},
      {"https://varno.dev@evil.example/", std::nullopt},
      {"https://evil.example\\@varno.dev/", std::nullopt},
      {"https://evil.example#@varno.dev", std::nullopt},
      {"https://evil.example?@varno.dev", std::nullopt},
      {"https://varno.dev.evil.example/", std::nullopt},
      {"https://varno.dev./", std::nullopt},
      {"https://evilvarno.dev/", std::nullopt},
      {"https://varno.dev:99999/", std::nullopt},
      {"https://varno.dev:80a/", std::nullopt},
      {"https://[::1]/", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"//varno.dev/", std::nullopt},
      {"varno.dev", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(allowedExternalUrl(c.address), c.opened);
  }
}

// Backslashes count as slashes only before the query; the one after "?q=" stays. The same reading
// makes evil.example the host in the table's row with a backslash before the "@".
TEST(LinkPolicy, BackslashesInThePathBecomeSlashes) {
  EXPECT_EQ(allowedExternalUrl("https:\\\\varno.dev\\a\\b?q=\\"), "https://varno.dev/a/b?q=\\");
}

// Moving either constant to a host the policy does not accept would leave its link dead; this
// fails first.
TEST(LinkPolicy, TheAboutLinksAreAllowed) {
  EXPECT_TRUE(allowedExternalUrl(kMakerSiteUrl));
  EXPECT_TRUE(allowedExternalUrl(kToolsServerUrl));
}

}  // namespace
}  // namespace varno
