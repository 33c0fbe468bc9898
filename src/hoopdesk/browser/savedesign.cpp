/*
 * Decides how a design from the browser is saved, and saves it. ChosenSaveBase turns the dialog's
 * choice into a byte path. ChooseSaveKind compares that path with the source's base to choose
 * between a control-only save and a full pair. FilesWritten, ExistingSaveTargets and
 * OverwriteQuestion name the files such a save touches, so the caller can ask before replacing
 * them. Each of them calls ChooseSaveKind again with the same arguments, so they agree with
 * SaveDesignAs.
 */
#include "hoopdesk/browser/savedesign.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "hoopdesk/controls/filenametext.h"
#include "shared/frmmarlow.h"
#include "shared/stitch.h"
#include "shared/stitchpath.h"

namespace {

// When the working folder cannot be found, falls back to the path as given. lexically_normal then
// drops "." and folds "x/.." without touching the disk, so two spellings of one path compare
// equal.
std::filesystem::path Absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return (ec ? std::filesystem::path(path) : absolute).lexically_normal();
}

std::string BaseOf(const std::string& path) { return ReplaceExtension(path, ""); }

}  // namespace

std::string ChosenSaveBase(const QString& chosen, const std::string& sourcePath) {
  const QFileInfo info(chosen);
  const QString chosenBase = info.path() + '/' + info.completeBaseName();
  const std::string sourceBase = BaseOf(sourcePath);
  // The comparison is made on text. When the dialog's name resolves to the name shown for the
  // source's base, the source's own bytes are returned, because a name that is not UTF-8 would not
  // survive the round trip through QString.
  if (QDir::cleanPath(QFileInfo(chosenBase).absoluteFilePath()) ==
      QDir::cleanPath(QFileInfo(FileNameText(sourceBase)).absoluteFilePath()))
    return sourceBase;
  return FileNameBytes(chosenBase);
}

TSaveKind ChooseSaveKind(const std::string& chosenBase, const std::string& sourcePath) {
  // Only a source whose file name IsNativeDesignName accepts, saved to its own base, gives
  // ControlOnly. A different base or any other source gives Pair.
  const bool native = IsNativeDesignName(std::filesystem::path(sourcePath).filename().string());
  const bool same = Absolute(chosenBase) == Absolute(BaseOf(sourcePath));
  return native && same ? TSaveKind::ControlOnly : TSaveKind::Pair;
}

bool SaveDesignAs(const std::string& chosenBase, const std::string& sourcePath,
                  TStitchItem& design) {
  if (ChooseSaveKind(chosenBase, sourcePath) == TSaveKind::ControlOnly)
    return TStitchFormatMarlow::SaveCtrlFile(chosenBase, design, nullptr);
  return TStitchFormatMarlow::Save(chosenBase, design, nullptr);
}

std::vector<std::string> FilesWritten(const std::string& chosenBase,
                                      const std::string& sourcePath) {
  std::vector<std::string> files;
  // For a pair, the design file comes before the control file; the control file is listed for
  // every kind.
  if (ChooseSaveKind(chosenBase, sourcePath) == TSaveKind::Pair)
    files.push_back(FindSiblingFile(chosenBase, ".10o"));
  files.push_back(FindSiblingFile(chosenBase, ".00o"));
  return files;
}

TSaveTargets ExistingSaveTargets(const std::string& chosenBase, const std::string& sourcePath) {
  TSaveTargets targets;
  for (const std::string& file : FilesWritten(chosenBase, sourcePath)) {
    struct stat st {};
    // A failing stat counts as not there, whatever the reason.
    if (::stat(file.c_str(), &st) != 0) continue;
    // Every existing file is listed, but only the first one that cannot be replaced is kept.
    targets.existing.push_back(file);
    // The owner's write bit too: the writer replaces a file by renaming, which its permissions
    // would not stop, and the owner may be able to write anything.
    if (targets.readOnly.empty() && (::access(file.c_str(), W_OK) != 0 || !(st.st_mode & S_IWUSR)))
      targets.readOnly = file;
  }
  return targets;
}

QString OverwriteQuestion(const std::vector<std::string>& existing) {
  // The folder named is the first file's folder; every file comes from one base, so they share it.
  const std::filesystem::path first(existing.empty() ? std::string() : existing.front());
  QString text = QStringLiteral("The save replaces these files in\n%1:\n")
                     .arg(QDir::toNativeSeparators(
                         FileNameText(Absolute(first.parent_path().string()).string())));
  for (const std::string& file : existing)
    text +=
        QStringLiteral("\n    ") + FileNameText(std::filesystem::path(file).filename().string());
  return text + QStringLiteral("\n\nReplace them?");
}
