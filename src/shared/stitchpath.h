#pragma once

#include <string>
#include <string_view>

// Extension rules for design files. The extension starts at the last "." that comes after
// every "/", "\" and ":" of the path.

// The path's extension with its dot, in lower case; empty when it has none.
std::string FileExtension(std::string_view path);

// The path with its extension replaced by ext (given with its dot), or ext appended when
// the path has none.
std::string ReplaceExtension(std::string_view path, std::string_view ext);

// A native design file's name: a base name and the extension ".10o" in any case.
bool IsNativeDesignName(std::string_view name);

class FolderNameCache;

// The program's one cache of folder listings, which FindSiblingFile uses.
FolderNameCache& ProgramFolderNames();

// The file of the same base name with extension ext: the path ReplaceExtension gives when
// that file exists, else an entry in the same folder whose name differs from it only in case,
// as the file systems the designs come from see it ("ROSE.10O" finds "rose.00o"). Of several
// such, one whose base name is exactly the path's ("STAR.10O" takes "STAR.00o" before
// "star.00O"), then the byte-wise smallest ("STAR.AB" before "STAR.Ab"). Else the
// ReplaceExtension path. The folder's listing comes from the program's one FolderNameCache.
std::string FindSiblingFile(std::string_view path, std::string_view ext);
// The same with the listings of the given cache.
std::string FindSiblingFile(std::string_view path, std::string_view ext, FolderNameCache& folders);
