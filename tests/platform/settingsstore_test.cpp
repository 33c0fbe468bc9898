#include "platform/settingsstore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QString kRegistration = QStringLiteral("Classes/PelService.PelSrv/LocalServer");

class SettingsStoreTest : public testing::Test {
 protected:
  QString Path() const { return dir_.filePath(QStringLiteral("Pellora.ini")); }
  void Write(const QByteArray& text) const {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  QByteArray Bytes() const {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
};

// A value of a section, written beside a comment, a damaged line and a value of another program:
// only its own line changes, and nothing else is left in the folder.
TEST_F(SettingsStoreTest, WritesAKeyOfASectionInPlaceAndLeavesNothingBeside) {
  Write(
      "; kept by hand\n[General]\nCurrentDir=/home/op\nthis line is damaged\n[Broken\n"
      "Unknown=1\n");
  {
    platform::SettingsStore store(Path());
    ASSERT_TRUE(store.OpenKey());
    store.WriteValue(kRegistration, "/opt/pellora/pelservice /Automation");
    EXPECT_EQ(store.Value(kRegistration).toString(), "/opt/pellora/pelservice /Automation");
    ASSERT_TRUE(store.CloseKey());
  }
  EXPECT_EQ(Bytes(),
            "; kept by hand\n[General]\nCurrentDir=/home/op\nthis line is damaged\n[Broken\n"
            "Unknown=1\n\n[Classes]\nPelService.PelSrv\\LocalServer=/opt/pellora/pelservice "
            "/Automation\n");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Pellora.ini"});

  platform::SettingsStore store(Path());
  ASSERT_TRUE(store.OpenKey());
  store.DeleteValue(kRegistration);
  ASSERT_TRUE(store.CloseKey());
  EXPECT_FALSE(QSettings(Path(), QSettings::IniFormat).contains(kRegistration));
  EXPECT_TRUE(Bytes().startsWith(
      "; kept by hand\n[General]\nCurrentDir=/home/op\nthis line is damaged\n[Broken\n"));
}

// Nothing changed, nothing written: a store opened for writing and closed leaves no file.
TEST_F(SettingsStoreTest, AStoreClosedWithoutChangesIsNotWritten) {
  platform::SettingsStore store(Path());
  ASSERT_TRUE(store.OpenKey());
  ASSERT_TRUE(store.CloseKey());
  EXPECT_FALSE(QFile::exists(Path()));
}

}  // namespace
