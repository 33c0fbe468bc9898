/*
 * Converts a file name's raw bytes to text for showing, and a name Qt gave back to bytes.
 */
#include "hoopdesk/controls/filenametext.h"

#include <QByteArray>
#include <QFile>

QString FileNameText(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string FileNameBytes(const QString& text) { return QFile::encodeName(text).toStdString(); }
