// write_atomically of a 10 MB document against a plain write + fsync of the same bytes into the
// same folder. Budget: the atomic write takes at most 1.5 times as long.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/write_atomically.h"

namespace {

constexpr double kBudget = 1.5;
constexpr std::size_t kDocumentBytes = 10'485'760;

// A scratch folder removed at the end.
struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varno-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

bool plain_write_and_fsync(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == bytes.size() && ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

// Alternates both writes in every iteration so that both see the same disk conditions; the
// iteration time is the atomic write's, the counters give both and their ratio.
void BM_WriteAtomicallyAgainstPlainWrite(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  ScratchFolder folder;
  const std::string plain_path = (folder.path / "plain.bpmn").string();
  const std::string atomic_path = (folder.path / "atomic.bpmn").string();
  std::string document(kDocumentBytes, 'x');
  for (std::size_t i = 0; i < document.size(); i += 64) document[i] = '\n';
  double plain_seconds = 0;
  double atomic_seconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!plain_write_and_fsync(plain_path, document)) state.SkipWithError("plain write failed");
    const auto t1 = Clock::now();
    if (!varno::write_atomically(atomic_path, document)) state.SkipWithError("write_atomically failed");
    const auto t2 = Clock::now();
    plain_seconds += std::chrono::duration<double>(t1 - t0).count();
    atomic_seconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  const double iterations = static_cast<double>(state.iterations());
  if (iterations == 0 || plain_seconds <= 0) return;
  const double ratio = atomic_seconds / plain_seconds;
  state.counters["plain_ms"] = plain_seconds / iterations * 1000;
  state.counters["atomic_ms"] = atomic_seconds / iterations * 1000;
  state.counters["ratio"] = ratio;
  state.counters["budget"] = kBudget;
  state.counters["within_budget"] = ratio <= kBudget ? 1 : 0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kDocumentBytes));
}
BENCHMARK(BM_WriteAtomicallyAgainstPlainWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
