// Start-up of the desktop editor to its first painted document: the whole process, launched
// with a generated document of about 1 MB and one just under 10 MiB, quitting through
// --exit-after-load once the window has shown the document. Runs offscreen, in a private
// temporary folder so that a running editor of the user does not take the launch over.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated_document.h"

extern char** environ;

namespace {

using namespace varno::bench;

struct Launch {
  std::filesystem::path folder;
  std::filesystem::path document;
};

const Launch& prepare(std::size_t limit) {
  static std::vector<std::pair<std::size_t, Launch>> prepared;
  for (const auto& [size, launch] : prepared)
    if (size == limit) return launch;
  Launch launch;
  launch.folder = std::filesystem::temp_directory_path() / ("varno-startup-bench-" + std::to_string(limit));
  std::filesystem::create_directories(launch.folder);
  launch.document = launch.folder / "generated.bpmn";
  std::ofstream(launch.document, std::ios::binary) << generateDocument(limit);
  prepared.emplace_back(limit, launch);
  return prepared.back().second;
}

int runEditor(const Launch& launch) {
  std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "TMPDIR=" + launch.folder.string()};
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("QT_QPA_PLATFORM=") && !text.starts_with("TMPDIR=")) environment.emplace_back(text);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = VARNO_APP_BINARY;
  std::string option = "--exit-after-load";
  std::string document = launch.document.string();
  char* argv[] = {program.data(), option.data(), document.data(), nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
    throw std::runtime_error("cannot start " + program);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_StartupToFirstDocument(benchmark::State& state) {
  const Launch& launch = prepare(state.range(0) == 1 ? kOneMegabyte : kJustUnder10MB);
  for (auto _ : state) {
    if (runEditor(launch) != 0) {
      state.SkipWithError("the editor did not show the document");
      break;
    }
  }
  state.counters["document_bytes"] = static_cast<double>(std::filesystem::file_size(launch.document));
}
BENCHMARK(BM_StartupToFirstDocument)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
