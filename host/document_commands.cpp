/*
 * Runs the editor's open, save, save-as and export requests from start to finish and turns each
 * outcome into a result or a message. Input is checked before a dialog opens or a file is touched;
 * the chosen path then passes its own checks, and only the checked path is written. Opening and
 * saving-as yield a grant id, which a later plain save presents in place of a path. Exports share
 * one body and leave the document store alone. A cancelled dialog counts as success with an empty
 * optional, never as a failure.
 */
#include "host/document_commands.h"

#include "host/grants.h"
#include "host/host_messages.h"
#include "host/read_document.h"
#include "host/save_target.h"
#include "host/write_atomically.h"

namespace varno {
namespace {

// Eight bytes. The hex escape ends by itself at `P`, which is no hex digit, and no byte is NUL, so
// the view's length covers the whole signature.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

Failure refuse(std::string_view message) { return fail(std::string(message)); }

// The size limits every BPMN text handed over for saving must meet.
std::optional<Failure> check_document_text(std::string_view xml) {
  // Without this an empty text would replace the user's document with an empty file.
  if (xml.empty()) return refuse(host_text::kDocumentEmpty);
  // Counts bytes, not characters; a text of exactly the limit passes.
  if (xml.size() > kMaxDocumentBytes) return refuse(host_text::kDocumentTooLarge);
  return std::nullopt;
}

DialogFilter bpmn_filter() { return {"BPMN 2.0", {"bpmn", "xml"}}; }

}  // namespace

Result<std::optional<DocumentPayload>> open_document_dialog(DocumentStore& store, FileDialogs& dialogs,
                                                            const FileSystem& fs) {
  const DialogChoice choice = dialogs.open_file(bpmn_filter());
  // The empty optional is wrapped in a successful result, so callers must test both layers before
  // using the payload.
  if (choice.kind == DialogChoice::Kind::Cancelled) return std::optional<DocumentPayload>();
  if (choice.kind != DialogChoice::Kind::LocalPath) return refuse(host_text::kChosenOpenPathInvalid);
  Result<DocumentPayload> payload = read_document(store, choice.path, fs);
  if (!payload) return fail(payload.error());
  return std::optional<DocumentPayload>(std::move(*payload));
}

Result<SavedDocument> save_document(DocumentStore& store, std::string_view grant_id, std::string_view xml,
                                    const FileSystem& fs) {
  // Moves the failure out of the optional; it converts to whichever result type the caller
  // returns.
  if (auto failure = check_document_text(xml)) return std::move(*failure);
  Result<std::optional<std::string>> granted = find_grant(store, grant_id);
  if (!granted) return fail(granted.error());
  // Two layers again: the lookup above may fail as such, or succeed and find no path for this id.
  if (!*granted) return refuse(host_text::kGrantInvalid);
  // Refers to the string inside `granted`, which therefore has to outlive every use of `path`
  // below.
  const std::string& path = **granted;
  // The path comes from the store, not from the caller, yet its extension is tested again before
  // each write.
  if (!has_extension_in(fs.paths(), path, {"bpmn", "xml"})) return refuse(host_text::kExtensionNotSupported);
  if (Result<void> written = write_atomically(path, xml, fs); !written) return fail(written.error());
  return SavedDocument{display_path(fs.paths(), path), display_name(fs.paths(), path), std::string(grant_id)};
}

Result<std::optional<SavedDocument>> save_document_as_dialog(DocumentStore& store, FileDialogs& dialogs,
                                                             std::string_view xml,
                                                             std::string_view suggested_name,
                                                             const FileSystem& fs) {
  // Checked before the dialog, so the user is not asked for a name for text that would be refused
  // anyway.
  if (auto failure = check_document_text(xml)) return std::move(*failure);
  const DialogChoice choice =
      dialogs.save_file(bpmn_filter(), sanitize_file_name(suggested_name, kFallbackDisplayName));
  if (choice.kind == DialogChoice::Kind::Cancelled) return std::optional<SavedDocument>();
  if (choice.kind != DialogChoice::Kind::LocalPath) return refuse(host_text::kChosenSavePathInvalid);
  // From here on use `*target`, not `choice.path`: the write, the grant and the names shown must
  // all concern the same validated path.
  Result<std::string> target = validate_save_target(choice.path, "bpmn", {"bpmn", "xml"}, fs);
  if (!target) return fail(target.error());
  if (Result<void> written = write_atomically(*target, xml, fs); !written) return fail(written.error());
  // The file stays written even when no grant can be made for it.
  Result<std::string> grant = create_grant(store, *target);
  if (!grant) return fail(grant.error());
  return std::optional<SavedDocument>(
      SavedDocument{display_path(fs.paths(), *target), display_name(fs.paths(), *target), std::move(*grant)});
}

Result<std::optional<ExportedFile>> export_svg_dialog(FileDialogs& dialogs, std::string_view svg,
                                                      std::string_view suggested_name, const FileSystem& fs) {
  // The tag may stand anywhere, since an XML declaration or a comment can precede it. Empty text
  // fails here too, as it holds no tag.
  if (svg.size() > kMaxExportBytes || svg.find("<svg") == std::string_view::npos) {
    return refuse(host_text::kSvgInvalid);
  }
  return export_file(dialogs, svg, suggested_name, "svg", "SVG", fs);
}

Result<std::optional<ExportedFile>> export_png_dialog(FileDialogs& dialogs, std::string_view bytes,
                                                      std::string_view suggested_name, const FileSystem& fs) {
  // Only the signature is compared; the image data behind it is not parsed.
  if (bytes.size() < kPngSignature.size() || bytes.size() > kMaxExportBytes ||
      !bytes.starts_with(kPngSignature)) {
    return refuse(host_text::kPngInvalid);
  }
  return export_file(dialogs, bytes, suggested_name, "png", "PNG", fs);
}

Result<std::optional<ExportedFile>> export_file(FileDialogs& dialogs, std::string_view bytes,
                                                std::string_view suggested_name, std::string_view extension,
                                                std::string_view filter_name, const FileSystem& fs) {
  // Used when the suggested name yields nothing usable: "svg" gives "varno-bpmn.svg".
  const std::string fallback = "varno-bpmn." + std::string(extension);
  const DialogFilter filter{std::string(filter_name), {std::string(extension)}};
  const DialogChoice choice = dialogs.save_file(filter, sanitize_file_name(suggested_name, fallback));
  if (choice.kind == DialogChoice::Kind::Cancelled) return std::optional<ExportedFile>();
  if (choice.kind != DialogChoice::Kind::LocalPath) return refuse(host_text::kChosenExportPathInvalid);
  // Just the one extension is accepted, unlike a document save, which takes two.
  Result<std::string> target = validate_save_target(choice.path, extension, {extension}, fs);
  if (!target) return fail(target.error());
  if (Result<void> written = write_atomically(*target, bytes, fs); !written) return fail(written.error());
  return std::optional<ExportedFile>(
      ExportedFile{display_path(fs.paths(), *target), display_name(fs.paths(), *target)});
}

}  // namespace varno
