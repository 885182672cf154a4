#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace varno::cli {

// Exit codes of varno-bpmn-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;   // the document was refused (message on standard error)
inline constexpr int kExitUnstable = 2;  // the saved form changed between the second and third save
inline constexpr int kExitUsage = 64;    // unknown command or missing argument

// The English help text.
std::string usageText();

// Runs one command line (without the program name), writing results to `out` and messages to
// `err`; answers the process exit code.
int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace varno::cli
