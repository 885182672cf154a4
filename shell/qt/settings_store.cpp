/*
 * Keeps text values under string keys in a QSettings object, chosen by the constructor. Both
 * reading and writing sync with the storage first and then judge success by the status of
 * QSettings.
 */
#include "shell/qt/settings_store.h"

#include <QSettings>
#include <QVariant>

#include "shell/qt/qt_text.h"

namespace varno {

namespace {

constexpr char kOrganization[] = "Varno";
constexpr char kApplication[] = "Varno BPMN";

}  // namespace

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(QSettings::UserScope, QString::fromLatin1(kOrganization),
                                            QString::fromLatin1(kApplication))) {}

SettingsStore::SettingsStore(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

KeyValueRead SettingsStore::read(std::string_view key) const {
  // Takes in what another instance may have written meanwhile, and reports a store that
  // cannot be read or parsed.
  settings_->sync();
  if (settings_->status() != QSettings::NoError) return KeyValueRead{.value = std::nullopt, .unreadable = true};
  const QVariant value = settings_->value(qs(key));
  // An absent key gives the default result, which keeps it apart from a key that holds an empty
  // text.
  if (!value.isValid()) return KeyValueRead{};
  if (!value.canConvert<QString>()) return KeyValueRead{.value = std::string()};
  return KeyValueRead{.value = value.toString().toStdString()};
}

bool SettingsStore::write(std::string_view key, std::string_view value) {
  settings_->setValue(qs(key), qs(value));
  // setValue() only changes the copy in memory; the sync writes it out, so a failure shows in the
  // status afterwards.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

}  // namespace varno
