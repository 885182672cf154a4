#pragma once

#include <string>
#include <vector>

namespace varno {

// The one named filter a file dialog shows, e.g. "BPMN 2.0" with bpmn and xml.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
  friend bool operator==(const DialogFilter&, const DialogFilter&) = default;
};

// What the user did with a file dialog.
struct DialogChoice {
  enum class Kind {
    LocalPath,     // chose a file on this machine: `path`
    Cancelled,     // closed the dialog without a choice
    NotLocalPath,  // chose something that is not a local file path (a remote location, ...)
  };
  Kind kind = Kind::Cancelled;
  std::string path;
};

// The native file dialogs, implemented by the window layer and scripted by tests. Each call waits
// until the dialog closes; dialogs get no title and no starting folder of their own.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Shows the dialog that opens one file.
  virtual DialogChoice open_file(const DialogFilter& filter) = 0;
  // Shows the save dialog offering `offered_name`.
  virtual DialogChoice save_file(const DialogFilter& filter, const std::string& offered_name) = 0;
};

}  // namespace varno
