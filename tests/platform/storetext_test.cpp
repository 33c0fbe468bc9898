/*
 * Tests the platform functions that encode keys and values for an INI store and apply a list of
 * set and remove changes to the store's raw text. Most checks look from two sides: the exact text
 * produced, and what QSettings makes of it. The helpers ReadBack and Values write bytes to a fresh
 * temporary file and let QSettings parse them, so QSettings stands as the reference reader. The
 * change cases also require that QSettings reads the new text as the old values with the changes
 * applied.
 */
#include "platform/storetext.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using platform::ApplyStoreChanges;
using platform::EncodeStoreKey;
using platform::EncodeStoreValue;
using platform::StoreChange;

// What QSettings, the store's other reader, makes of a value written with EncodeStoreValue.
QVariant ReadBack(const QString& value) {
  // The directory lives only for this call, and QSettings is built and read before it goes, so
  // each value is parsed from its own new file.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("store.ini"));
  QFile file(path);
  // An empty QVariant has no QString type, so a file that could not be written makes the type
  // check fail instead of passing unnoticed.
  if (!file.open(QIODevice::WriteOnly)) return {};
  // Next=1 follows the value so that an encoding that leaves an open quote or a trailing backslash
  // would pull that line into the value, and the comparison would then fail.
  file.write("[General]\nValue=" + EncodeStoreValue(value) + "\nNext=1\n");
  file.close();
  return QSettings(path, QSettings::IniFormat).value(QStringLiteral("Value"));
}

// The strings cover what QSettings treats specially: commas that make lists, a leading @ that
// marks a variant, quotes, backslashes, outer spaces, control characters, a NUL and non-Latin
// text.
TEST(EncodeStoreValue, EveryStringReadsBackAsItselfThroughQSettings) {
  const QString values[] = {
      "",
      "/home/op/designs",
      "a,b",
      "x;y",
      "k=v",
      " leading",
      "trailing ",
      "\"quoted\"",
      "back\\slash\\",
      "@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)",
      "@@",
      "@Invalid()",
      QString::fromUtf8("/home/op/D\xc3\xa9sign \xe6\x97\xa5\xe6\x9c\xac"),
      "tab\there",
      "line\nbreak\r",
      QString(QChar(1)) + "a" + QChar(0x1f) + "F" + QChar(0x7f) + "9",
      QString(QChar(0)) + "17",
      "#hash [x] %41 \\x41",
      "    ",
  };
  for (const QString& value : values) {
    const QVariant read = ReadBack(value);
    // The type check catches a value read as something other than a string, such as "a,b" left
    // unquoted, which QSettings would read as a list.
    EXPECT_EQ(read.typeId(), QMetaType::QString) << value.toStdString();
    // On failure the encoded form is printed, since that is the text QSettings misread.
    EXPECT_EQ(read.toString(), value) << EncodeStoreValue(value).toStdString();
  }
}

// Every key with its value, as QSettings reads the text.
QVariantMap Values(const QByteArray& text) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("store.ini"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(text);
  file.close();
  const QSettings store(path, QSettings::IniFormat);
  QVariantMap values;
  // allKeys gives each key as group/key with '/', such as "Classes/PelService.PelSrv/LocalServer",
  // the same form as a StoreChange key, so the maps compare directly.
  for (const QString& key : store.allKeys()) values.insert(key, store.value(key));
  return values;
}

// '/' becomes '\', space and '=' become %XX, characters up to U+00FF become %XX and later ones
// %UXXXX: é gives %E9 and 日 gives %U65E5.
TEST(EncodeStoreKey, WritesKeysAsQSettingsDoes) {
  EXPECT_EQ(EncodeStoreKey("CurrentDir"), "CurrentDir");
  EXPECT_EQ(EncodeStoreKey("PelService.PelSrv/LocalServer"), "PelService.PelSrv\\LocalServer");
  EXPECT_EQ(EncodeStoreKey("a b=c_d-e"), "a%20b%3Dc_d-e");
  EXPECT_EQ(EncodeStoreKey(QString::fromUtf8("\xc3\xa9\xe6\x97\xa5")), "%E9%U65E5");
  const QString key = QString::fromUtf8("a b/%c=\xc3\xa9\xe6\x97\xa5;[x]");
  // The mixed key must come back whole from QSettings, which checks the escapes against the reader
  // and not only against fixed strings.
  EXPECT_EQ(Values("[General]\n" + EncodeStoreKey(key) + "=1\n").keys(), QStringList{key});
}

// Only text QSettings would read differently is changed: a comma forces quotes, and a leading @ is
// doubled so that it is not taken for a variant.
TEST(EncodeStoreValue, WritesPlainTextPlainly) {
  EXPECT_EQ(EncodeStoreValue("/home/op/designs"), "/home/op/designs");
  EXPECT_EQ(EncodeStoreValue("-1"), "-1");
  EXPECT_EQ(EncodeStoreValue("a,b"), "\"a,b\"");
  EXPECT_EQ(EncodeStoreValue("@x"), "@@x");
}

// The changes are applied in order to before, and the result must equal after byte for byte.
struct ChangeCase {
  const char* what;
  QByteArray before;
  std::vector<StoreChange> changes;
  QByteArray after;
};

StoreChange Set(const char* name, const char* value) { return {name, QByteArray(value)}; }
// An empty optional value means the key is removed.
StoreChange Remove(const char* name) { return {name, std::nullopt}; }

TEST(ApplyStoreChanges, ChangesOnlyTheLinesOfTheValuesItChanges) {
  const ChangeCase cases[] = {
      {"empty store", "", {Set("A", "1")}, "[General]\nA=1\n"},
      {"value in place", "[General]\nA=1\nB=2\n", {Set("A", "3")}, "[General]\nA=3\nB=2\n"},
      {"new value after the last top-level value",
       "[General]\nA=1\n\n[Classes]\nPelService.PelSrv\\LocalServer=/opt/p /Automation\n",
       {Set("B", "2"), Set("C", "3")},
       "[General]\nA=1\nB=2\nC=3\n\n[Classes]\nPelService.PelSrv\\LocalServer=/opt/p "
       "/Automation\n"},
      {"junk, comments and blanks stay",
       "\x01\x02junk\n; by hand\n[General]\nno value here\n  A = 1 ; width\n",
       {Set("A", "315")},
       "\x01\x02junk\n; by hand\n[General]\nno value here\n  A = 315 ; width\n"},
      {"the last of repeated lines is the one read",
       "[General]\nA=1\nA=2\n",
       {Set("A", "3")},
       "[General]\nA=1\nA=3\n"},
      {"removal takes every line of the value",
       "[General]\nA=1\n  A=2 ; old\nB=2\nA=3",
       {Remove("A")},
       "[General]\nB=2\n"},
      {"removing a missing value changes nothing",
       "[General]\nB=2\n",
       {Remove("A")},
       "[General]\nB=2\n"},
      {"the last change of a value counts",
       "[General]\nA=1\n",
       {Set("A", "2"), Remove("A")},
       "[General]\n"},
      {"lines before the first section are top-level",
       "A=1\n[Classes]\nA=9\n",
       {Set("A", "2"), Set("B", "3")},
       "A=2\nB=3\n[Classes]\nA=9\n"},
      {"a section of that name in any case",
       "[ general ]\nA=1\n",
       {Set("A", "2")},
       "[ general ]\nA=2\n"},
      {"a group called General is no top level",
       "[%General]\nA=1\n",
       {Set("A", "2")},
       "[%General]\nA=1\n\n[General]\nA=2\n"},
      {"a section header without values",
       "[General]\n;A=1\n[X]\nA=9\n",
       {Set("A", "2")},
       "[General]\nA=2\n;A=1\n[X]\nA=9\n"},
      {"a section added after a last line without a line break",
       "[Classes]\nPelService.PelSrv\\LocalServer=/opt/p /Automation",
       {Set("A", "1")},
       "[Classes]\nPelService.PelSrv\\LocalServer=/opt/p /Automation\n\n[General]\nA=1\n"},
      {"a value added after a last line without a line break",
       "[General]\nA=1",
       {Set("B", "2")},
       "[General]\nA=1\nB=2\n"},
      {"Windows line breaks are followed",
       "[General]\r\nA=1\r\n",
       {Set("B", "2")},
       "[General]\r\nA=1\r\nB=2\r\n"},
      {"a quoted value over two lines is one value",
       "[General]\nA=\"x\ny\"\nB=1\n",
       {Set("A", "2")},
       "[General]\nA=2\nB=1\n"},
      {"a line continued after a backslash is one value",
       "[General]\nA=x\\\nB=1\nC=2\n",
       {Remove("A")},
       "[General]\nC=2\n"},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "A=1\n",
       {Set("A", "2")},
       "\xEF\xBB\xBF"
       "A=2\n"},
      {"escaped key",
       "[General]\nPanel%57idth=1\n",
       {Set("PanelWidth", "2")},
       "[General]\nPanel%57idth=2\n"},
      {"a key of a section goes after the last value of its section",
       "[General]\nA=1\n\n[Classes]\nX=1\n\n[Other]\nY=1\n",
       {Set("Classes/PelService.PelSrv/LocalServer", "/p /Automation")},
       "[General]\nA=1\n\n[Classes]\nX=1\nPelService.PelSrv\\LocalServer=/p /Automation\n\n"
       "[Other]\nY=1\n"},
      {"a key of a new section gets the section at the end",
       "; by hand\n[General]\nA=1\n",
       {Set("Classes/PelService.PelSrv/LocalServer", "/p /Automation")},
       "; by hand\n[General]\nA=1\n\n[Classes]\nPelService.PelSrv\\LocalServer=/p /Automation\n"},
      {"a key of a section changed in place beside a comment and a damaged line",
       "[Classes]\n; note\nPelService.PelSrv\\LocalServer = /old /Automation ; was\n[Broken\n",
       {Set("Classes/PelService.PelSrv/LocalServer", "/new /Automation")},
       "[Classes]\n; note\nPelService.PelSrv\\LocalServer = /new /Automation ; was\n[Broken\n"},
      {"of a key in two sections, the one QSettings reads last changes",
       "[Classes\\PelService.PelSrv]\nLocalServer=c\n[Classes]\nPelService.PelSrv\\LocalServer=b\n",
       {Set("Classes/PelService.PelSrv/LocalServer", "d")},
       "[Classes\\PelService.PelSrv]\nLocalServer=d\n[Classes]\nPelService.PelSrv\\LocalServer="
       "b\n"},
      {"a key of a section removed",
       "[Classes]\nPelService.PelSrv\\LocalServer=/p\nX=1\n",
       {Remove("Classes/PelService.PelSrv/LocalServer")},
       "[Classes]\nX=1\n"},
      {"a key of the top level and one of a section in an empty store",
       "",
       {Set("Classes/X", "1"), Set("A", "2")},
       "[Classes]\nX=1\n\n[General]\nA=2\n"},
      {"new keys after a last line without a line break",
       "[General]\nA=1",
       {Set("B", "2"), Set("Classes/X", "1")},
       "[General]\nA=1\nB=2\n\n[Classes]\nX=1\n"},
      {"a group named General", "A=1\n", {Set("General/B", "2")}, "A=1\n\n[%General]\nB=2\n"},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // ApplyStoreChanges works on bytes, so a byte order mark, CRLF line ends, junk and comments
    // have to survive as they are.
    const QByteArray after = ApplyStoreChanges(c.before, c.changes);
    EXPECT_EQ(after, c.after);
    // QSettings reads the new text as the old one with the changes (the values here need no
    // quotes or escapes).
    QVariantMap expected = Values(c.before);
    // Applying the changes in order to a map makes a later change of the same key win, as in the
    // Set then Remove case, which ends with A gone.
    for (const StoreChange& change : c.changes) {
      // The values are taken as UTF-8 text, which holds here because none of them needs quotes or
      // escapes.
      if (change.value)
        expected.insert(change.key, QString::fromUtf8(*change.value));
      else
        expected.remove(change.key);
    }
    // This check does not depend on the layout: it compares what QSettings reads from the new text
    // with the expected map.
    EXPECT_EQ(Values(after), expected);
  }
}

}  // namespace
