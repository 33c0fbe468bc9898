// Whatever the settings store holds, writing a value of a section and one of the top level
// through the store either leaves the file exactly as it was or gives a file that QSettings reads
// as the old one with those values, keeping every line that holds neither; removing them again
// does the same.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/keptlines.h"
#include "platform/settingsstore.h"

namespace {

const QString kRegistration = QStringLiteral("Classes/PelService.PelSrv/LocalServer");
const QString kFolder = QStringLiteral("CurrentDir");

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap Values(const QString& path) {
  const QSettings store(path, QSettings::IniFormat);
  QVariantMap values;
  for (const QString& key : store.allKeys()) values.insert(key, store.value(key));
  return values;
}

bool MayHoldValue(const QByteArray& line) {
  return line.contains("LocalServer") || line.contains("CurrentDir");
}

// Changes the two values (sets them, or removes them when `text` is empty) and checks the file.
void ChangeAndCheck(const QString& path, const QString& text) {
  const QByteArray before = FileBytes(path);
  QVariantMap expected = Values(path);
  bool written = false;
  {
    platform::SettingsStore store(path);
    if (!store.OpenKey()) std::abort();
    for (const QString& key : {kRegistration, kFolder}) {
      if (text.isEmpty()) {
        store.DeleteValue(key);
        expected.remove(key);
      } else {
        store.WriteValue(key, text);
        expected.insert(key, text);
      }
    }
    written = store.CloseKey();
  }
  const QByteArray after = FileBytes(path);
  if (!written) {
    if (after != before) std::abort();
    return;
  }
  if (!fuzz::KeepsOtherLines(before, after, MayHoldValue)) std::abort();
  // A fresh name: QSettings may keep what it read of the file under its own name.
  const QString copy = path + QStringLiteral(".read");
  QFile::remove(copy);
  if (!QFile::copy(path, copy) || Values(copy) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  static int run = 0;
  const QString path = dir.filePath(QStringLiteral("store-%1.ini").arg(++run));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
  }
  ChangeAndCheck(path, QStringLiteral("\"/opt/a b/pelservice\" /Automation"));
  ChangeAndCheck(path, QString());
  QFile::remove(path);
  QFile::remove(path + QStringLiteral(".read"));
  return 0;
}
