#include "platform/settingsstore.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fileutil.h"
#include "platform/lasterror.h"
#include "platform/storetext.h"

namespace platform {

namespace {

// No settings store comes near this; a larger file is left alone rather than read into memory.
constexpr std::size_t kMaxStoreSize = std::size_t{16} << 20;
// QSettings holds the lock only while it writes, so a longer wait means a stuck writer.
constexpr int kLockWaitMs = 5000;

// What QSettings reads from the text: every key with its value. The text is put in a file of its
// own beside the store, the one folder the store needs to be writable anyway; none when that
// file cannot be written.
std::optional<QVariantMap> StoreValues(QByteArrayView text, const QString& store) {
  QTemporaryFile file(store + QStringLiteral(".check-XXXXXX"));
  if (!file.open() || file.write(text.data(), text.size()) != text.size() || !file.flush())
    return std::nullopt;
  const QSettings settings(file.fileName(), QSettings::IniFormat);
  QVariantMap values;
  for (const QString& key : settings.allKeys()) values.insert(key, settings.value(key));
  return values;
}

// Equal values, or values of a type that does not compare equal to itself (a stored NaN) that
// are stored alike.
bool SameValue(const QVariant& a, const QVariant& b) {
  if (a == b) return true;
  const auto streamed = [](const QVariant& v) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << v;
    return bytes;
  };
  return streamed(a) == streamed(b);
}

bool SameValues(const QVariantMap& expected, const QVariantMap& actual) {
  if (expected.keys() != actual.keys()) return false;
  for (auto value = expected.cbegin(); value != expected.cend(); ++value)
    if (!SameValue(value.value(), actual.value(value.key()))) return false;
  return true;
}

}  // namespace

SettingsStore::SettingsStore(QString path) : path_(std::move(path)) {}

SettingsStore::~SettingsStore() { CloseKey(); }

bool SettingsStore::OpenKeyReadOnly() {
  store_.reset();
  writable_ = false;
  changes_.clear();
  const QFileInfo file(path_);
  if (!file.isFile() || !file.isReadable()) return false;
  auto store = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  // A line that does not parse is a format error, but QSettings reads every value around it.
  if (store->status() == QSettings::AccessError || store->childKeys().isEmpty()) return false;
  store_ = std::move(store);
  return true;
}

bool SettingsStore::OpenKey() {
  changes_.clear();
  store_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  writable_ = store_->status() != QSettings::AccessError && store_->isWritable();
  if (!writable_) store_.reset();
  return writable_;
}

bool SettingsStore::CloseKey() {
  if (!store_) return true;
  const bool written = changes_.empty() || WriteChanges();
  store_.reset();
  writable_ = false;
  changes_.clear();
  return written;
}

bool SettingsStore::WriteChanges() const {
  if (!QDir().mkpath(QFileInfo(path_).absolutePath())) return false;
  // The lock QSettings takes to write the file, so that two writers do not write over each other.
  QLockFile lock(path_ + QStringLiteral(".lock"));
  if (!lock.tryLock(kLockWaitMs)) return false;
  const std::filesystem::path file = QFile::encodeName(path_).toStdString();
  std::optional<std::string> old = ReadFileText(file, kMaxStoreSize);
  if (!old) {
    if (GetLastError() != ENOENT) return false;
    old.emplace();
  }
  std::vector<StoreChange> changes;
  for (const auto& [key, text] : changes_)
    changes.push_back({key, text ? std::optional(EncodeStoreValue(*text)) : std::nullopt});
  const QByteArrayView before(old->data(), static_cast<qsizetype>(old->size()));
  const QByteArray after = ApplyStoreChanges(before, changes);

  // The guard against a text that QSettings reads otherwise than the editor does: the new text
  // must read as the old one with the changes made and nothing else.
  std::optional<QVariantMap> expected = StoreValues(before, path_);
  const std::optional<QVariantMap> actual = StoreValues(after, path_);
  if (!expected || !actual) {
    std::fprintf(stderr, "%s: cannot write beside it to check the new text; nothing is saved\n",
                 qPrintable(path_));
    return false;
  }
  for (const auto& [key, text] : changes_) {
    if (text)
      expected->insert(key, *text);
    else
      expected->remove(key);
  }
  if (!SameValues(*expected, *actual)) {
    std::fprintf(stderr, "%s does not read back as saved; the changes are lost\n",
                 qPrintable(path_));
    return false;
  }
  return WriteFileAtomically(file, std::string_view(after.data(), after.size()));
}

QVariant SettingsStore::Value(const QString& key) const {
  if (!store_) return {};
  const auto changed = std::find_if(changes_.begin(), changes_.end(),
                                    [&](const auto& change) { return change.first == key; });
  if (changed == changes_.end()) return store_->value(key);
  return changed->second ? QVariant(*changed->second) : QVariant();
}

void SettingsStore::Change(const QString& key, std::optional<QString> text) {
  if (!writable_) return;
  const auto changed = std::find_if(changes_.begin(), changes_.end(),
                                    [&](const auto& change) { return change.first == key; });
  if (changed == changes_.end())
    changes_.emplace_back(key, std::move(text));
  else
    changed->second = std::move(text);
}

void SettingsStore::WriteValue(const QString& key, const QString& text) { Change(key, text); }

void SettingsStore::DeleteValue(const QString& key) { Change(key, std::nullopt); }

}  // namespace platform
