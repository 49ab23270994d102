// Saves the program's icon as a PNG file for the desktop's menus: sorano-icon OUT.png SIZE.

#include <QGuiApplication>
#include <QPixmap>
#include <cstdlib>

#include "ui/WindowStyle.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) return 1;
  const int size = args[2].toInt();
  if (size <= 0) return 1;
  return sorano::ProgramIconPixmap(size).save(args[1], "PNG") ? 0 : 1;
}
