// The command-line tool has no library of its own, so its sources are compiled into this test.
#include "cli/cli_commands.cpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli/document_file.cpp"
#include "host/host_messages.h"

namespace varno::cli {
namespace {

namespace fs = std::filesystem;
// 50 * 1024 * 1024 bytes. Written out here as a number of its own, so the tests notice when the
// tool's limit changes.
constexpr std::size_t kMaxDocumentBytes = 52'428'800;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Has no diagram part, so shapes and routes in the results must be worked out by the tool. The
// accented task name shows whether UTF-8 text survives each command.
constexpr std::string_view kSmallDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL" id="Defs">
  <process id="P">
    <startEvent id="S" />
    <task id="T" name="Kiểm tra" />
    <sequenceFlow id="F" sourceRef="S" targetRef="T" />
  </process>
</definitions>
)";

// Gives each test an empty folder and runs the tool in process, with its two output streams caught
// in strings. The process id in the folder name keeps test processes that run at the same time
// apart.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("varno-cli-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string file(const std::string& name, std::string_view bytes) {
    const fs::path path = folder_ / name;
    // Binary mode keeps the bytes as given, including ill-formed ones. The temporary stream closes
    // at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  int run(std::vector<std::string> args) {
    // Emptied first, so that the streams hold the output of the latest run only and tests can
    // compare them whole.
    out_.str("");
    err_.str("");
    return runCli(args, out_, err_);
  }

  fs::path folder_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(CliTest, CheckPrintsTheModelCounts) {
  ASSERT_EQ(run({"check", file("small.bpmn", kSmallDocument)}), kExitOk) << err_.str();
  // The document holds no shapes or waypoints, yet three shapes and one routed flow are counted:
  // the numbers describe the model after reading, not the text.
  EXPECT_EQ(out_.str(), "{\"elements\":3,\"flows\":1,\"shapes\":3,\"routedFlows\":1,\"warnings\":0}\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(CliTest, CheckRefusesWithTheEditorsMessages) {
  fs::create_directories(folder_ / "folder.bpmn");
  // One byte over the limit, but beginning with a valid document, so the size is the only reason
  // to refuse it. The replacement covers as many bytes as it inserts and leaves the length
  // unchanged.
  std::string tooLarge(kMaxDocumentBytes + 1, ' ');
  tooLarge.replace(0, kSmallDocument.size(), kSmallDocument);
  std::string withNul(kSmallDocument);
  // A NUL is valid UTF-8, so this file must get past the encoding check and be refused with a
  // message of its own.
  withNul.insert(10, 1, '\0');
  struct Case {
    const char* what;
    std::string path;
    std::string_view message;
  };
  // The rows run from the file itself through its bytes to its XML and BPMN content. Each input is
  // meant to fail for one reason: notes.txt, for instance, holds a valid document and has only the
  // wrong extension.
  const Case cases[] = {
      {"missing file", (folder_ / "missing.bpmn").string(), host_text::kFileMissing},
      {"a folder named .bpmn", (folder_ / "folder.bpmn").string(), host_text::kNotAFile},
      {"another extension", file("notes.txt", kSmallDocument), host_text::kExtensionNotSupported},
      {"over 50 MiB", file("large.bpmn", tooLarge), host_text::kFileTooLarge},
      {"Latin-1 bytes", file("latin1.bpmn", "<definitions name=\"caf\xE9\"/>"), host_text::kNotUtf8},
      {"an overlong form", file("overlong.bpmn", "<a>\xC0\xAF</a>"), host_text::kNotUtf8},
      {"a surrogate", file("surrogate.bpmn", "<a>\xED\xA0\x80</a>"), host_text::kNotUtf8},
      {"a cut-off character", file("cut.bpmn", "<a>\xE1\xBB"), host_text::kNotUtf8},
      {"a NUL", file("with-nul.bpmn", withNul), host_text::kInvalidData},  // NUL.* is a Windows device
      {"only white space", file("blank.bpmn", " \n\t"), kNoXmlMessage},
      {"a DOCTYPE", file("doctype.bpmn", "<!doctype x><definitions/>"), kDoctypeMessage},
      {"not well-formed", file("broken.bpmn", "<definitions>"), kInvalidXmlMessage},
      {"not BPMN", file("other.bpmn", "<definitions xmlns=\"urn:other\"/>"), kNotBpmnMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refusal gives its own exit code, exactly one message line and nothing on standard output,
    // so a script reading that output never gets half a result.
    EXPECT_EQ(run({"check", c.path}), kExitRefused);
    EXPECT_EQ(err_.str(), std::string(c.message) + "\n");
    EXPECT_EQ(out_.str(), "");
  }
}

TEST_F(CliTest, AcceptsTheSizeLimitItselfAndRelativePaths) {
  std::string atLimit(kMaxDocumentBytes, ' ');
  atLimit.replace(0, kSmallDocument.size(), kSmallDocument);
  const DocumentFile read = readDocumentFile(file("limit.bpmn", atLimit));
  ASSERT_TRUE(read.text) << read.message;
  // The limit is inclusive, and the padding blanks after the root element are kept in the text
  // that was read.
  EXPECT_EQ(read.text->size(), kMaxDocumentBytes);

  // A relative path is read from the working folder, as a shell user expects.
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process. It is put back before the assertion, since a
  // failing ASSERT leaves the test at once and would otherwise take the changed folder into later
  // tests.
  fs::current_path(folder_);
  const DocumentFile relative = readDocumentFile("limit.bpmn");
  fs::current_path(before);
  ASSERT_TRUE(relative.text) << relative.message;
}

// A small document whose one task is documented by `markup` '>' characters, then `plain` letters:
// its saved form grows by four bytes ("&gt;") for every '>' and by one for every letter.
std::string documentedTask(std::size_t markup, std::size_t plain) {
  std::string text = R"(<definitions xmlns="http://www.omg.org/spec/BPMN/20100524/MODEL" id="Defs">
  <process id="P"><task id="T" name="Kiểm tra"><documentation>)";
  // A bare '>' is allowed in XML text, so the input holds one byte where the saved form holds
  // four.
  text.append(markup, '>');
  text.append(plain, 'a');
  return text + "</documentation></task></process>\n</definitions>\n";
}

// The document above whose first saved form is `target` bytes long: 100,000 '>' make it 300,000
// bytes longer than its text; letters, which are cheap to read and write, fill the rest.
std::string documentSavedAs(std::size_t target) {
  constexpr std::size_t kMarkup = 100'000;
  // The saved size without letters is the base. Each letter then adds exactly one byte, so target
  // - fixed letters reach the target exactly, whatever else the writer adds.
  const std::size_t fixed = exportBpmn(readBpmn(documentedTask(kMarkup, 0))).size();
  return documentedTask(kMarkup, target - fixed);
}

TEST_F(CliTest, CheckAndRoundtripRefuseWhatTheEditorCouldNotSaveAgain) {
  // The text is within the read limit; its saved form is one byte longer than the limit.
  const std::string over = documentSavedAs(kMaxDocumentBytes + 1);
  // Each '>' grows by three bytes, 300,000 in all, so the input must be smaller than the limit by
  // more than that. This proves that the refusal below comes from the saved size and not from the
  // read limit.
  ASSERT_LT(over.size(), kMaxDocumentBytes - 300'000);
  const std::string overPath = file("over.bpmn", over);
  const std::string output = (folder_ / "out.bpmn").string();
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"check", overPath}, {"roundtrip", overPath, "-o", output}}) {
    SCOPED_TRACE(args[0]);
    EXPECT_EQ(run(args), kExitRefused);
    EXPECT_EQ(err_.str(), "Không thể mở: khi lưu, tài liệu này sẽ vượt quá giới hạn 50 MB.\n");
    EXPECT_EQ(out_.str(), "");
  }
  // The size is checked before the output is opened, so a refused roundtrip leaves no file behind.
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(CliTest, ASavedFormOfExactlyTheLimitIsAccepted) {
  // The same stream serves both calls: it must still be empty after the accepted text, so the
  // final comparison also shows that the refusal wrote its message just once.
  std::ostringstream err;
  EXPECT_TRUE(fitsSaveLimit(std::string(kMaxDocumentBytes, 'a'), err));
  EXPECT_EQ(err.str(), "");
  EXPECT_FALSE(fitsSaveLimit(std::string(kMaxDocumentBytes + 1, 'a'), err));
  EXPECT_EQ(err.str(), "Không thể mở: khi lưu, tài liệu này sẽ vượt quá giới hạn 50 MB.\n");
}

TEST_F(CliTest, RoundtripWritesTheSecondSave) {
  const std::string input = file("small.bpmn", kSmallDocument);
  ASSERT_EQ(run({"roundtrip", input}), kExitOk) << err_.str();
  const std::string toStdout = out_.str();
  EXPECT_THAT(toStdout, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bpmn:definitions "));
  EXPECT_THAT(toStdout, HasSubstr("<bpmn:task id=\"T\" name=\"Kiểm tra\">"));
  // The run would mention this if a further save differed from the one it writes.
  EXPECT_THAT(err_.str(), Not(HasSubstr("not stable")));

  const std::string output = (folder_ / "out.bpmn").string();
  // The option may stand before the input file. With an output file nothing goes to standard
  // output, and the file must hold the same bytes that were printed without it.
  ASSERT_EQ(run({"roundtrip", "-o", output, input}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "");
  std::ifstream written(output, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), toStdout);

  EXPECT_EQ(run({"roundtrip", (folder_ / "missing.bpmn").string()}), kExitRefused);
  EXPECT_EQ(err_.str(), std::string(host_text::kFileMissing) + "\n");
}

TEST_F(CliTest, SvgAndPngWriteTheFittedDiagram) {
  const std::string input = file("small.bpmn", kSmallDocument);
  const std::string svgPath = (folder_ / "out.svg").string();
  ASSERT_EQ(run({"svg", input, "-o", svgPath}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), "");
  std::ifstream svgFile(svgPath, std::ios::binary);
  const std::string svg(std::istreambuf_iterator<char>(svgFile), {});
  EXPECT_THAT(svg, StartsWith("<svg class=\"varno-bpmn-svg\""));
  EXPECT_THAT(svg, HasSubstr(">Kiểm tra</text>"));
  // The view box of the fitted diagram (content less 70 all round, at least 320 x 240) gives
  // the picture its size.
  std::smatch root;
  // The four numbers are x, y, width and height, so groups 3 and 4 give the size that the PNG
  // below is measured against.
  ASSERT_TRUE(std::regex_search(svg, root, std::regex("viewBox=\"(\\S+) (\\S+) (\\S+) (\\S+)\"")));
  const double width = std::stod(root[3]);
  const double height = std::stod(root[4]);
  EXPECT_GE(width, 320);
  EXPECT_GE(height, 240);

  const std::string pngPath = (folder_ / "out.png").string();
#if !VARNO_PNG_RASTER
  // A build without the raster unit refuses the PNG with the message that says so.
  EXPECT_EQ(run({"png", input, "--output", pngPath}), kExitRefused);
  EXPECT_EQ(err_.str(), std::string(kPngUnavailableMessage) + "\n");
  EXPECT_FALSE(fs::exists(pngPath));
#else
  ASSERT_EQ(run({"png", input, "--output", pngPath}), kExitOk) << err_.str();
  std::ifstream pngFile(pngPath, std::ios::binary);
  // The extra parentheses keep this from being read as the declaration of a function.
  const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(pngFile)), {});
  ASSERT_TRUE(hasPngSignature(png));
  // 24 bytes are needed for the size: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width and height with 4 each. This puts the width at offset 16 and the height at 20.
  ASSERT_GE(png.size(), 24u);
  const auto word = [&](std::size_t at) {
    // PNG numbers have their highest byte first, so the bytes 0, 0, 1, 64 mean 256 + 64 = 320.
    // Widening to long comes before the shift, so a high first byte can't overflow an int.
    return long{png[at]} << 24 | long{png[at + 1]} << 16 | long{png[at + 2]} << 8 | long{png[at + 3]};
  };
  EXPECT_EQ((PngRasterSize{word(16), word(20)}), pngRasterSize(width, height));
#endif

  // Expected with and without the raster unit, so the input file must be read before the tool
  // reports that PNG is unavailable.
  EXPECT_EQ(run({"png", (folder_ / "missing.bpmn").string(), "-o", pngPath}), kExitRefused);
  EXPECT_EQ(err_.str(), std::string(host_text::kFileMissing) + "\n");
  // A picture needs a named output file: leaving out -o, giving it no value or adding a second
  // input is a usage error, with an exit code different from that of a refused document.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"svg"}, {"svg", input}, {"png", input, "-o"}, {"svg", input, "-o", svgPath, "extra"}}) {
    SCOPED_TRACE(args.size());
    EXPECT_EQ(run(args), kExitUsage);
    EXPECT_THAT(err_.str(), HasSubstr("--help"));
  }
}

TEST_F(CliTest, FirstDifferenceNamesTheLine) {
  EXPECT_EQ(firstDifference("a\nb\nc\n", "a\nB\nc\n"), "line 2:\n  second save: b\n  third save:  B");
  // When one text ends early, its side shows a marker in place of a line, so a missing line can't
  // be mistaken for an empty one.
  EXPECT_EQ(firstDifference("a\n", "a\nb\n"), "line 2:\n  second save: (end of text)\n  third save:  b");
}

TEST_F(CliTest, NewHelpAndUsage) {
  ASSERT_EQ(run({"new"}), kExitOk);
  EXPECT_THAT(out_.str(),
              StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<bpmn:definitions xmlns:xsi="));
  EXPECT_THAT(out_.str(), ::testing::EndsWith("</bpmn:definitions>"));
  // What the command prints must be a document that the tool itself accepts, so it is saved as it
  // stands and sent through a roundtrip.
  const std::string newDocument = file("new.bpmn", out_.str());
  EXPECT_EQ(run({"roundtrip", newDocument}), kExitOk) << err_.str();

  ASSERT_EQ(run({"--help"}), kExitOk);
  EXPECT_THAT(out_.str(), HasSubstr("roundtrip FILE [-o OUT]"));
  EXPECT_THAT(out_.str(), HasSubstr("(at most 52,428,800\n"));
  EXPECT_EQ(out_.str(), usageText());

  // Covers no command, an unknown one, a missing file, a file too many, an option without its
  // value and an argument where none is taken. None of the named files has to exist, because the
  // arguments are refused first.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {"frobnicate"},
                                                                                    {"check"},
                                                                                    {"check", "a", "b"},
                                                                                    {"roundtrip"},
                                                                                    {"roundtrip", "a", "-o"},
                                                                                    {"new", "x"}}) {
    // The empty list has no first element, so it needs a label of its own.
    SCOPED_TRACE(args.empty() ? "(nothing)" : args[0]);
    EXPECT_EQ(run(args), kExitUsage);
    EXPECT_THAT(err_.str(), HasSubstr("--help"));
  }
}

}  // namespace
}  // namespace varno::cli
