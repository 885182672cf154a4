#include "shell/qt/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace varno {
namespace {

TEST(SettingsStore, KeepsTheLastCheckAcrossStoresAndReportsWhatItCannotDo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("settings.ini");
  {
    SettingsStore store(file);
    const KeyValueRead missing = store.read("varno-bpmn.update.last-check-attempt");
    EXPECT_FALSE(missing.value);
    EXPECT_FALSE(missing.unreadable);
    EXPECT_TRUE(store.write("varno-bpmn.update.last-check-attempt", "1765843200000"));
  }
  // A new store over the same file (the next start of the program) reads it back.
  SettingsStore again(file);
  EXPECT_EQ(again.read("varno-bpmn.update.last-check-attempt").value, "1765843200000");

  // A file that cannot be written: the write says so.
  const QString blocked = dir.filePath("not-a-folder");
  QFile plain(blocked);
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  SettingsStore unwritable(blocked + "/settings.ini");
  EXPECT_FALSE(unwritable.write("varno-bpmn.update.last-check-attempt", "1"));
}

}  // namespace
}  // namespace varno
