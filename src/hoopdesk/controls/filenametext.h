// File names are bytes on Linux, and not every name is valid UTF-8 (a name copied from an old
// disk or a Windows share often is not). A name is kept as its bytes wherever a file is opened,
// compared or handed on; only what the operator reads is made text of it.
#pragma once

#include <QString>
#include <string>
#include <string_view>

// The name as the operator reads it: its UTF-8 as text, every byte sequence that is not UTF-8
// shown as the replacement character U+FFFD. Only for showing: it does not lead back to the file.
QString FileNameText(std::string_view bytes);

// The bytes of a name or path that Qt gave (a folder tree, a file dialog). Qt lists only names
// that are valid UTF-8, so these are the name's own bytes.
std::string FileNameBytes(const QString& text);
