// The settings store of both programs, in place of their registry key: an INI file that QSettings
// reads. Reading goes through QSettings; writing changes the file in place (storetext.h), so
// every line of a value not changed stays as it was, including lines that do not parse, comments
// and the values of the other program. The desktop program's settings and the server's
// registration both write through this class.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class SettingsStore {
 public:
  // The store's file; nothing is opened yet.
  explicit SettingsStore(QString path);
  // Writes what was changed, as CloseKey does.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // Opens the store for reading without creating it: false when the file is missing, cannot be
  // read, or holds no value at its top level (the key does not exist). Lines that do not parse
  // are passed over; the values around them read as usual.
  bool OpenKeyReadOnly();
  // Opens the store for reading and writing; the file is made on CloseKey.
  bool OpenKey();
  // Writes what was changed into the file in place, under the lock QSettings takes for the file,
  // replacing the file atomically (a temporary file in its folder, then a rename). Nothing is
  // written outside the store's folder: a full or missing temporary folder does not matter.
  // False, with the file as it was and the changes lost, when it could not be read or written,
  // or when the result would not read back as the old values with the changes.
  bool CloseKey();

  // The value of a key as QSettings names it ("CurrentDir", "Classes/PelService.PelSrv/
  // LocalServer"), with the changes not yet written; invalid when there is none.
  QVariant Value(const QString& key) const;
  // Changes are kept until CloseKey and ignored on a store opened for reading only.
  void WriteValue(const QString& key, const QString& text);
  void DeleteValue(const QString& key);

 private:
  void Change(const QString& key, std::optional<QString> text);
  bool WriteChanges() const;

  QString path_;
  std::unique_ptr<QSettings> store_;
  bool writable_ = false;
  // The last change of each key, in the order the keys were first changed.
  std::vector<std::pair<QString, std::optional<QString>>> changes_;
};

}  // namespace platform
