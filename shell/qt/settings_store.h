#pragma once

#include <QString>
#include <memory>
#include <string_view>

#include "shell/key_value_store.h"

class QSettings;

namespace varno {

// The shell's small persistent store over QSettings: the user's own settings of Varno BPMN
// (the registry on Windows, a configuration file elsewhere), or an INI file.
class SettingsStore : public KeyValueStore {
 public:
  // The user's settings of the program.
  SettingsStore();
  // The INI file at `iniFile` (made on the first write).
  explicit SettingsStore(const QString& iniFile);
  ~SettingsStore() override;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Unreadable when the settings cannot be read or parsed; a stored value that is not text reads
  // as an empty text.
  KeyValueRead read(std::string_view key) const override;
  // Writes the value through to storage at once; false when that fails.
  bool write(std::string_view key, std::string_view value) override;

 private:
  std::unique_ptr<QSettings> settings_;
};

}  // namespace varno
