#include "hoopdesk/browser/savedesign.h"

#include <QDir>
#include <QFileInfo>

#include "hoopdesk/browser/designfiles.h"
#include "shared/frmmarlow.h"
#include "shared/stitch.h"
#include "shared/stitchpath.h"

TSaveKind ChooseSaveKind(const QString& chosenBase, const QString& sourcePath) {
  const QFileInfo source(sourcePath);
  const QString sourceBase = source.path() + '/' + source.completeBaseName();
  const bool native = IsNativeDesignFile(source.fileName());
  const bool same =
      QFileInfo(chosenBase).absoluteFilePath() == QFileInfo(sourceBase).absoluteFilePath();
  return native && same ? TSaveKind::ControlOnly : TSaveKind::Pair;
}

bool SaveDesignAs(const QString& chosenBase, const QString& sourcePath, TStitchItem& design) {
  const std::string name = chosenBase.toStdString();
  if (ChooseSaveKind(chosenBase, sourcePath) == TSaveKind::ControlOnly)
    return TStitchFormatMarlow::SaveCtrlFile(name, design, nullptr);
  return TStitchFormatMarlow::Save(name, design, nullptr);
}

QStringList FilesWritten(const QString& chosenBase, const QString& sourcePath) {
  const std::string base = chosenBase.toStdString();
  QStringList files;
  if (ChooseSaveKind(chosenBase, sourcePath) == TSaveKind::Pair)
    files << QString::fromStdString(FindSiblingFile(base, ".10o"));
  files << QString::fromStdString(FindSiblingFile(base, ".00o"));
  return files;
}

TSaveTargets ExistingSaveTargets(const QString& chosenBase, const QString& sourcePath) {
  TSaveTargets targets;
  for (const QString& file : FilesWritten(chosenBase, sourcePath)) {
    const QFileInfo info(file);
    if (!info.exists()) continue;
    targets.existing << file;
    // The owner's write bit too: the writer replaces a file by renaming, which its permissions
    // would not stop, and the owner may be able to write anything.
    if (targets.readOnly.isEmpty() &&
        (!info.isWritable() || !info.permissions().testFlag(QFileDevice::WriteOwner)))
      targets.readOnly = file;
  }
  return targets;
}

QString OverwriteQuestion(const QStringList& existing) {
  QString text = QStringLiteral("The save replaces these files in\n%1:\n")
                     .arg(QDir::toNativeSeparators(QFileInfo(existing.value(0)).absolutePath()));
  for (const QString& file : existing)
    text += QStringLiteral("\n    ") + QFileInfo(file).fileName();
  return text + QStringLiteral("\n\nReplace them?");
}
