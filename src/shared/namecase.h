// File names compared the way the file systems the designs come from compare them: without
// regard to the case of their letters. Names are bytes; only what reads as UTF-8 is folded.
#pragma once

#include <string>
#include <string_view>

// The name with every letter in upper case: ASCII letters, and the characters of valid UTF-8
// sequences by Unicode's simple case mapping. Bytes that are not valid UTF-8 stay as they are,
// so any name folds, and two names fold alike exactly when they differ only in case.
std::string FoldNameCase(std::string_view name);

// FoldNameCase(name) == folded, without making a string when the name is plain ASCII.
bool FoldsTo(std::string_view name, std::string_view folded);
