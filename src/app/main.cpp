// Quillon: configuration and test of RFID reader modules on a serial line.
#include <QApplication>

#include "app/marlin_app.h"
#include "app/toolbar_icons.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillon"));
  QApplication::setApplicationVersion(ProductVersion());
  QApplication::setWindowIcon(ApplicationIcon());

  CMarlinApp app;
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (!app.InitInstance(arguments)) return 1;
  return QApplication::exec();
}
