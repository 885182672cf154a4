#pragma once

#include <map>
#include <optional>
#include <string>

#include "host/updater.h"
#include "shell/key_value_store.h"

namespace varno::testing {

// An updater that never finds a release and counts the checks: window tests stay off the network.
struct QuietUpdater : Updater {
  int checks = 0;
  void check(CheckDone done) override {
    ++checks;
    done(std::nullopt, std::nullopt);
  }
  void download(const UpdateRecord&, Progress, DownloadDone done) override {
    done(std::nullopt, UpdateError{false, "no downloads in tests"});
  }
  void install(const UpdateRecord&, Done done) override { done(UpdateError{false, "no installs in tests"}); }
  void close(const UpdateRecord&) override {}
  bool restart() override { return false; }
};

// The last-check store in memory.
struct MemoryStore : KeyValueStore {
  std::map<std::string, std::string, std::less<>> values;
  KeyValueRead read(std::string_view key) const override {
    const auto found = values.find(key);
    if (found == values.end()) return {};
    return {found->second, false};
  }
  bool write(std::string_view key, std::string_view value) override {
    values[std::string(key)] = std::string(value);
    return true;
  }
};

}  // namespace varno::testing
