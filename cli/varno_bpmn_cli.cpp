// varno-bpmn-cli: checks, round-trips and creates BPMN documents without a window.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_commands.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = varno::cli::runCli(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : varno::cli::kExitRefused;
}
