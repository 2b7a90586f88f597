// Vireo: the bench-test program for the framed-protocol reader.
#include <QApplication>

#include "bench/frm_main.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vireo"));
  vireo::frmMain form(QCoreApplication::applicationDirPath());
  form.show();
  form.Form_Load();
  return app.exec();
}
