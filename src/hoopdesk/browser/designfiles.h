// The design files of a folder as the browser lists them: every entry but folders (a folder
// named like a design is not one), extensions matched without regard to case, names beginning
// with a dot left out, and the groups in a fixed order: ".10o", ".dsb", ".dst", ".dsz". Inside a
// group the names are sorted by their text, names that compare equal in the order the folder
// gives them, so the list is stable.
//
// Names are the bytes the folder gives, whether or not they are UTF-8: the file is opened by
// exactly these bytes. Their text (FileNameText) only orders and captions them.
#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

using TDesignFileNames = std::vector<std::string>;

TDesignFileNames ListDesignFiles(const QString& folder);

class TDesignFileSort;

class FolderNameCache;

// The same list with only its first `sorted` names in their final places: the page that shows
// them can be drawn while `rest` puts the others in theirs. With `watched`, the caller watches
// the folder for changes and the listing of all its names goes there, for every lookup in the
// folder to use until the next change (FolderNameCache::Put).
TDesignFileNames ReadDesignFiles(const QString& folder, std::ptrdiff_t sorted,
                                 TDesignFileSort& rest, FolderNameCache* watched = nullptr);

// What is left of sorting a list that ReadDesignFiles sorted only in part.
class TDesignFileSort {
 public:
  bool Done() const { return rest_.empty(); }
  // Puts the rest of `names`, the list it was made with, in order.
  void Finish(TDesignFileNames& names);

 private:
  friend TDesignFileNames ReadDesignFiles(const QString&, std::ptrdiff_t, TDesignFileSort&,
                                          FolderNameCache*);
  struct TEntry {
    std::string name;
    QString text;  // what it is sorted by
    int seen;      // its place in the folder's own order, which decides between equal names
  };
  struct TRest {
    std::size_t at;  // where in the list the first of `entries` goes
    std::vector<TEntry> entries;
  };
  std::vector<TRest> rest_;
};

// The group of a file name's extension (0 to 3), or -1 when the browser does not list it.
int DesignFileGroup(std::string_view name);

// Where `name` is in `names`, -1 when it is not there.
int FindDesignFile(const TDesignFileNames& names, std::string_view name);
