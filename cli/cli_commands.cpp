/*
 * Runs one command of the tool: runCli picks it by the first argument, checks the argument count
 * and hands over to check, roundtrip or exportImage, whose exit code it passes on. These read the
 * file with readDocumentFile and parse it with readBpmn in checked mode; a refusal at either stage
 * becomes one message on `err` and exit code 1. check and roundtrip also hold the first saved form
 * against the save limit, while exportImage draws the model in a Modeler that has no window.
 * Results go to `out` and messages to `err`, so a script can read `out` on its own.
 */
#include "cli/cli_commands.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>

#include "cli/document_file.h"
#include "editor/core/bpmn_editor.h"
#include "editor/core/host_area.h"
#include "editor/export/editor_export.h"
#include "editor/geometry/bpmn_export.h"
#include "editor/geometry/bpmn_import.h"
#include "editor/model/import_checks.h"
#include "editor/model/new_document.h"
#include "editor/model/rules.h"
#include "host/read_document.h"
#include "shell/texts.h"

namespace varno::cli {

namespace {

// The model of a checked document, or nothing after the refusal was reported.
std::optional<DiagramModel> loadChecked(const std::string& path, std::ostream& err) {
  // Refusals arrive in two ways: a broken read rule as a message in the struct, a broken document
  // as an ImportError. Both are turned into a line on `err` and an empty answer, so callers need
  // to test only the optional. Other exceptions pass through.
  DocumentFile file = readDocumentFile(path);
  if (!file.text) {
    err << file.message << '\n';
    return std::nullopt;
  }
  try {
    ReadBpmnOptions options;
    options.source = path;
    options.checked = true;
    return readBpmn(*file.text, options);
  } catch (const ImportError& refusal) {
    err << refusal.what() << '\n';
    return std::nullopt;
  }
}

// False, with the editor's refusal on `err`, when the first saved form `written` is larger than the
// save limit: the editor refuses to open such a document, since it could not save it again.
bool fitsSaveLimit(const std::string& written, std::ostream& err) {
  // The limit is inclusive and counts bytes: a text of exactly kMaxDocumentBytes still fits.
  if (written.size() <= kMaxDocumentBytes) return true;
  err << shell_text::kOpenWouldPassSaveLimit << '\n';
  return false;
}

// write(read(text)): the text a save gives after opening `text`, or nothing when `text` is refused
// (the refusal's message then goes to `err`).
std::optional<std::string> resave(const std::string& text, std::string_view which, std::ostream& err) {
  try {
    ReadBpmnOptions options;
    options.checked = true;
    return exportBpmn(readBpmn(text, options));
  } catch (const ImportError& refusal) {
    err << "The " << which << " saved form is refused when read back: " << refusal.what() << '\n';
    return std::nullopt;
  }
}

// The first line (1-based) where two texts differ, with both versions of it.
std::string firstDifference(const std::string& a, const std::string& b) {
  std::istringstream left(a), right(b);
  std::string lineA, lineB;
  for (std::size_t number = 1;; ++number) {
    // Both streams are read in every round, before any comparison, so that they stay on the same
    // line number.
    const bool hasA = static_cast<bool>(std::getline(left, lineA));
    const bool hasB = static_cast<bool>(std::getline(right, lineB));
    if (!hasA && !hasB) return "the texts differ only in their last line break";
    // The flags are needed besides the text, because a failed getline at the end can leave the
    // previous line in its string. With "x\nx" against "x", round 2 compares "x" with a leftover
    // "x", and only hasA != hasB shows the difference.
    if (hasA != hasB || lineA != lineB) {
      std::ostringstream text;
      text << "line " << number << ":\n  second save: " << (hasA ? lineA : "(end of text)")
           << "\n  third save:  " << (hasB ? lineB : "(end of text)");
      return text.str();
    }
  }
}

// Exports only to measure the saved form and then discards the text. Rule warnings are counted in
// the output but do not change the exit code: a readable document with warnings still answers 0.
int check(const std::string& path, std::ostream& out, std::ostream& err) {
  std::optional<DiagramModel> model = loadChecked(path, err);
  if (!model) return kExitRefused;
  if (!fitsSaveLimit(exportBpmn(*model), err)) return kExitRefused;
  const ValidationReport report = validateModel(*model);
  // Only numbers are inserted, so the line needs no JSON escaping.
  out << "{\"elements\":" << report.counts.elements << ",\"flows\":" << report.counts.flows
      << ",\"shapes\":" << report.counts.shapes << ",\"routedFlows\":" << report.counts.routedFlows
      << ",\"warnings\":" << report.warnings.size() << "}\n";
  return kExitOk;
}

// Compares the second save with the third, not the first with the second: reading may regroup
// elements once, and from then on the text has to stay the same. Saves A, B, B succeed with a
// note, while A, B, C end with kExitUnstable.
int roundtrip(const std::string& path, const std::optional<std::string>& outputPath, std::ostream& out,
              std::ostream& err) {
  std::optional<DiagramModel> model = loadChecked(path, err);
  if (!model) return kExitRefused;
  const std::string first = exportBpmn(*model);
  if (!fitsSaveLimit(first, err)) return kExitRefused;
  const std::optional<std::string> second = resave(first, "first", err);
  // The input itself was accepted by now, so a refusal of the tool's own output counts as unstable
  // (2), not as a refused document (1).
  if (!second) return kExitUnstable;
  const std::optional<std::string> third = resave(*second, "second", err);
  if (!third) return kExitUnstable;

  // The second save is delivered before the stability test below, so OUT or `out` holds it even
  // when the command then answers kExitUnstable.
  if (outputPath) {
    std::ofstream file(*outputPath, std::ios::binary | std::ios::trunc);
    file << *second;
    // Closing flushes what is still buffered, so the stream is tested only afterwards. A failed
    // open or write also leaves its error flag set, and this one test covers all three.
    file.close();
    if (!file) {
      err << "Could not write " << *outputPath << '\n';
      return kExitRefused;
    }
  } else {
    out << *second;
  }
  // A note only; the exit code does not depend on it.
  if (first != *second) err << "The second save differs from the first (elements regrouped on reading).\n";
  if (*third != *second) {
    err << "The saved form is not stable: the third save differs from the second at "
        << firstDifference(*second, *third) << '\n';
    return kExitUnstable;
  }
  return kExitOk;
}

// The folder the editor's logo reference is resolved against: the source tree this tool was
// built from when its assets are there, else the current folder.
std::string assetBase() {
  // Going up twice removes the file name and its folder: "/src/cli/cli_commands.cpp" gives "/src".
  // A relative __FILE__ is looked up from the working folder.
  const std::filesystem::path sourceRoot = std::filesystem::path(__FILE__).parent_path().parent_path();
  std::error_code ec;
  // The error_code forms report failure without throwing: a failed lookup counts as "not there",
  // and an unknown current folder gives an empty string.
  if (std::filesystem::exists(sourceRoot / kDefaultLogoSrc, ec)) return sourceRoot.string();
  return std::filesystem::current_path(ec).string();
}

// Imports FILE into an editor, fits the view and writes the whole diagram as SVG or PNG to OUT.
int exportImage(const std::string& path, const std::string& outputPath, bool png, std::ostream& err) {
  DocumentFile file = readDocumentFile(path);
  if (!file.text) {
    err << file.message << '\n';
    return kExitRefused;
  }
  // The editor keeps a plain pointer to this area, so it is declared first and thereby outlives
  // the editor.
  HostArea area;
  Modeler editor(EditorOptions{.container = &area, .source = path});
  try {
    ReadBpmnOptions options;
    options.source = path;
    options.checked = true;
    editor.importModel(std::make_unique<DiagramModel>(readBpmn(*file.text, options)));
  } catch (const ImportError& refusal) {
    err << refusal.what() << '\n';
    return kExitRefused;
  }
  editor.fit();
  std::string data;
  try {
    // The PNG is rendered from the same SVG text, so both formats show the same drawing. An
    // ExportError from either step ends here.
    const std::string svg = saveSVG(editor, assetBase()).svg;
    if (png) {
      const std::vector<std::uint8_t> bytes = renderPngBytes(svg);
      data.assign(bytes.begin(), bytes.end());
    } else {
      data = svg;
    }
  } catch (const ExportError& error) {
    err << error.what() << '\n';
    return kExitRefused;
  }
  // Tested before OUT is opened, because opening truncates it: every refusal up to this point
  // leaves an existing file as it was.
  if (data.empty()) {
    err << "Nothing was drawn to export.\n";
    return kExitRefused;
  }
  // Binary mode keeps the bytes exact; text mode may translate line breaks on some platforms,
  // which would damage a PNG.
  std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) {
    err << "Cannot write " << outputPath << '\n';
    return kExitRefused;
  }
  return kExitOk;
}

int usageError(std::string_view problem, std::ostream& err) {
  err << "varno-bpmn-cli: " << problem << "\nRun 'varno-bpmn-cli --help' for usage.\n";
  return kExitUsage;
}

}  // namespace

// The limits and exit codes in this text are typed out, not taken from kMaxDocumentBytes or the
// kExit constants, so a change to those has to be repeated here.
std::string usageText() {
  return "Usage: varno-bpmn-cli COMMAND [ARGUMENTS]\n"
         "\n"
         "Checks, rewrites and creates Varno BPMN documents (BPMN 2.0 XML with diagram\n"
         "interchange) without opening a window.\n"
         "\n"
         "Commands:\n"
         "  check FILE               Read FILE under the editor's rules (at most 52,428,800\n"
         "                           bytes, strict UTF-8, no NUL), check it and import it;\n"
         "                           refused when its saved form would pass that limit.\n"
         "                           Prints one JSON line with the model's counts:\n"
         "                           "
         "{\"elements\":N,\"flows\":N,\"shapes\":N,\"routedFlows\":N,\"warnings\":N}\n"
         "  roundtrip FILE [-o OUT]  Import FILE and save it three times in a row (each save\n"
         "                           read back before the next; refused, as by check, when\n"
         "                           the first save would pass 52,428,800 bytes). Writes\n"
         "                           the second save to OUT, or to standard output, and\n"
         "                           fails when the third save differs from the second.\n"
         "  svg FILE -o OUT          Import FILE, fit the view and write the whole diagram\n"
         "                           as a standalone SVG image to OUT.\n"
         "  png FILE -o OUT          The same as a PNG image (white background, at most\n"
         "                           8192 pixels a side and 16,777,216 pixels).\n"
         "  new                      Print the text of a new, empty document.\n"
         "  --help, -h               Show this help.\n"
         "\n"
         "Exit status: 0 success; 1 the document was refused (the reason is printed on\n"
         "standard error, in the editor's own words); 2 the saved form is not stable;\n"
         "64 wrong usage.\n";
}

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return usageError("no command given", err);
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << usageText();
    return kExitOk;
  }
  if (command == "new") {
    if (args.size() != 1) return usageError("'new' takes no arguments", err);
    out << newDocumentXml();
    return kExitOk;
  }
  if (command == "check") {
    if (args.size() != 2) return usageError("'check' takes exactly one FILE", err);
    return check(args[1], out, err);
  }
  if (command == "roundtrip" || command == "svg" || command == "png") {
    std::optional<std::string> file;
    std::optional<std::string> output;
    // FILE and -o may come in either order. For "svg a.bpmn -o b.svg", i = 1 sets the file, i = 2
    // finds -o, and ++i takes b.svg and steps over it.
    for (std::size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "-o" || args[i] == "--output") {
        // Refuses both an -o at the end of the line and a second -o.
        if (i + 1 >= args.size() || output) return usageError("'-o' needs one OUT file", err);
        output = args[++i];
      } else if (!file) {
        file = args[i];
      } else {
        return usageError("'" + command + "' takes one FILE", err);
      }
    }
    if (command == "roundtrip") {
      if (!file) return usageError("'roundtrip' needs a FILE", err);
      return roundtrip(*file, output, out, err);
    }
    // Unlike roundtrip, the image commands have no standard output form, so OUT is required.
    if (!file || !output) return usageError("'" + command + "' needs a FILE and '-o OUT'", err);
    return exportImage(*file, *output, command == "png", err);
  }
  return usageError("unknown command '" + command + "'", err);
}

}  // namespace varno::cli
