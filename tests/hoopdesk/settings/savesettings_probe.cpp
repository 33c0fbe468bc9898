// The close's save reduced to itself: loads the store named by the first argument, changes the
// speed, the baud rate and the first port as the dialogs do, and saves it with the design folder
// of the second argument. Exit code 0 when it was saved, 1 when not.
#include <QCoreApplication>
#include <QString>

#include "hoopdesk/settings/settings.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString store = QString::fromLocal8Bit(argv[1]);
  QString designDir;
  TSettings settings;
  LoadSettings(store, designDir, settings);
  settings.RotSpeed = 730;
  settings.BaudRate = 38400;
  settings.Ports[0] = 3;
  settings.modified = true;
  return SaveSettings(store, QString::fromLocal8Bit(argv[2]), settings) ? 0 : 1;
}
