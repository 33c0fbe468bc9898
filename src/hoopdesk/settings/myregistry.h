// TMyRegistry: the desktop program's access to its settings store, the INI file that PelService
// also reads "CurrentDir" from and registers itself in. Values sit at the top level of the file,
// as the server expects. Adds the reads with a default to the store (platform/settingsstore.h).
#pragma once

#include <QString>
#include <cstdint>

#include "platform/settingsstore.h"

class TMyRegistry : public platform::SettingsStore {
 public:
  using SettingsStore::SettingsStore;

  // The value when it exists and reads as a 32-bit decimal integer (an optional minus and
  // digits, nothing else), otherwise the default.
  std::int32_t ReadIntegerDef(const QString& name, std::int32_t def) const;
  // The value when it exists and is a plain string, otherwise the default.
  QString ReadStringDef(const QString& name, const QString& def) const;

  // Changes are kept until CloseKey and ignored on a store opened for reading only.
  void WriteInteger(const QString& name, std::int32_t value);
  void WriteString(const QString& name, const QString& value);
};
