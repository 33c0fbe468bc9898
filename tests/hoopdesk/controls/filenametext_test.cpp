#include "hoopdesk/controls/filenametext.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <fstream>
#include <set>
#include <string>

#include "hoopdesk/removefolder.h"

namespace {

const QChar kReplacement(0xFFFD);

// Every readable part shows as it is; what is not UTF-8 shows as replacement characters (as
// many as Qt's decoder makes: one for each part it cannot read).
TEST(FileNameText, ShowsWhatTheBytesCanShow) {
  const struct {
    const char* what;
    std::string bytes;
    QStringList parts;  // the text between replacement characters
    bool replaced;
  } cases[] = {
      {"plain", "rose.10o", {"rose.10o"}, false},
      {"UTF-8", "R\xC3\xB6schen.dst", {QString("R") + QChar(0xF6) + "schen.dst"}, false},
      {"Latin-1 byte", "Ros\xE9.10o", {"Ros", ".10o"}, true},
      {"byte FF first", "\xFF(invalid.10o", {"(invalid.10o"}, true},
      {"cut sequence", "ab\xE2\x82.dst", {"ab", ".dst"}, true},
      {"encoded surrogate", "x\xED\xA0\x80y", {"x", "y"}, true},
      {"overlong slash",
       "a\xC0\xAF"
       "b",
       {"a", "b"},
       true},
      {"empty", "", {}, false},
  };
  for (const auto& c : cases) {
    const QString text = FileNameText(c.bytes);
    EXPECT_EQ(text.split(kReplacement, Qt::SkipEmptyParts), c.parts) << c.what;
    EXPECT_EQ(text.contains(kReplacement), c.replaced) << c.what;
    // Whatever the bytes, the text is whole UTF-16 that any widget can show.
    EXPECT_EQ(QString::fromUtf8(text.toUtf8()), text) << c.what;
  }
}

// FileNameBytes is exact for the names Qt gives: Qt lists only names that are valid UTF-8 and
// leaves the others out, which is why the program lists folders itself.
TEST(FileNameText, NamesQtListsComeBackAsTheirOwnBytes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const TRemoveFolder removed(dir.path().toStdString());
  const std::string folder = dir.path().toStdString();
  const std::set<std::string> valid = {"rose.10o", "R\xC3\xB6schen.dst",
                                       "\xE3\x83\x90\xE3\x83\xA9.dsb", "a b.dsz"};
  const std::set<std::string> invalid = {"Ros\xE9.10o", "\xFF(invalid.10o"};
  for (const std::set<std::string>* names : {&valid, &invalid})
    for (const std::string& name : *names) std::ofstream(folder + "/" + name) << "x";

  std::set<std::string> listed;
  for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
    listed.insert(FileNameBytes(name));
  EXPECT_EQ(listed, valid);
  EXPECT_EQ(FileNameBytes(dir.path() + "/" + FileNameText("R\xC3\xB6schen.dst")),
            folder + "/R\xC3\xB6schen.dst");
}

}  // namespace
