// Saving a design from the browser as a native design file. Paths are bytes: the design's own
// file keeps its name whether or not that name is UTF-8.
#pragma once

#include <QString>
#include <string>
#include <vector>

class TStitchItem;

enum class TSaveKind {
  ControlOnly,  // the design's own native file: its stitches stay, only its colours are new
  Pair,         // the ".10o" design file and its ".00o" control file
};

// The base (the path without its extension) of the file the operator chose in the save dialog.
// A name that is not UTF-8 can be shown there but not typed: the name shown for the design's
// own file, kept as it was, is that file.
std::string ChosenSaveBase(const QString& chosen, const std::string& sourcePath);

// chosenBase: the chosen file name without its extension; sourcePath: the file the design was
// read from. Only a native source saved under its own name keeps its design file; any other
// source (a ".dst" under its own name too) gets the whole native pair.
TSaveKind ChooseSaveKind(const std::string& chosenBase, const std::string& sourcePath);

// Writes as ChooseSaveKind says; true when every file was written.
bool SaveDesignAs(const std::string& chosenBase, const std::string& sourcePath,
                  TStitchItem& design);

// The files SaveDesignAs writes, by the names they will have: a file already there whose name
// differs only in letter case is the one written.
std::vector<std::string> FilesWritten(const std::string& chosenBase, const std::string& sourcePath);

// Of those files, the ones already there (the save replaces them), and the first that must not
// be replaced: one without write permission for its owner (empty when there is none).
struct TSaveTargets {
  std::vector<std::string> existing;
  std::string readOnly;
};
TSaveTargets ExistingSaveTargets(const std::string& chosenBase, const std::string& sourcePath);

// The question put before those files are replaced.
QString OverwriteQuestion(const std::vector<std::string>& existing);
