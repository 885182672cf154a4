#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/document_store.h"
#include "host/file_system.h"
#include "host/handover.h"

namespace varno {

// The document a launch names: the first of `args` (the arguments after the program path) that
// is valid UTF-8 and has the extension "bpmn" in either case, joined to `working_directory` when
// relative (it stays relative when the directory is empty). None when no argument qualifies.
std::optional<std::string> select_document_argument(const std::vector<std::string>& args,
                                                    std::string_view working_directory,
                                                    const PathSyntax& paths);

// The start-up hook: reads the document the command line names into `initial_document`, or its
// message into `startup_error`. Never fails and shows nothing.
void run_command_line_intake(DocumentStore& store, const std::vector<std::string>& args,
                             std::string_view working_directory,
                             const FileSystem& fs = platform_file_system());

// Handles a later launch's `args` and `working_directory`: hands its document (or the fixed
// error message) to the editor, then calls `bring_to_front` in every case. Failures are dropped.
void handle_second_instance(DocumentStore& store, const HostEvents& events,
                            const std::vector<std::string>& args, std::string_view working_directory,
                            const std::function<void()>& bring_to_front,
                            const FileSystem& fs = platform_file_system());

// Asks the event loop to end with exit code 0 through `end_event_loop`.
void exit_application(const std::function<void(int exit_code)>& end_event_loop);

}  // namespace varno
