#pragma once
// Set-up shared by the QtTest programs that run the whole shell offscreen against simulated
// readers: a private port directory, the application with its message boxes answered by the
// test, a simulated reader linked as com1, and screenshots on request.
#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <utility>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "sim/simulator.h"

namespace shell_test {

// The port directory of this test run; set before anything resolves a port name.
inline QString& PortDirectory() {
  static QString dir;
  return dir;
}

// main() of a shell test program: private port directory, QApplication, then the test object.
template <class Test>
int Run(int argc, char** argv) {
  QTemporaryDir portDir;
  PortDirectory() = portDir.path();
  qputenv("COMPORT_DIR", portDir.path().toLocal8Bit());
  QApplication application(argc, argv);
  Test test;
  return QTest::qExec(&test, argc, argv);
}

// Saves a picture of a widget when QUILLON_SCREENSHOT_DIR names a folder.
inline void Shot(QWidget* widget, const char* name, bool show = false) {
  const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  if (show) widget->show();
  QCoreApplication::processEvents();
  widget->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

// A new application whose message boxes go to `hook`; `started` tells whether start-up succeeded.
inline std::unique_ptr<CMarlinApp> StartApp(std::function<QMessageBox::StandardButton(const MessageRequest&)> hook,
                                            const QStringList& arguments, bool& started) {
  auto app = std::make_unique<CMarlinApp>();
  app->messageHook = std::move(hook);
  started = app->InitInstance(arguments);
  return app;
}

// A simulated reader linked as com1 in the port directory, listed in the port selector; nothing
// when it does not start or the selector does not show it.
inline std::unique_ptr<sim::Simulator> StartReader(CMarlinApp& app, sim::SimConfig config) {
  config.linkName = "com1";
  config.portDirectory = PortDirectory().toStdString();
  auto simulator = std::make_unique<sim::Simulator>(config);
  if (!simulator->Start()) return nullptr;
  app.mainFrame->FillPortSelector();
  if (app.mainFrame->PortSelectorText() != QStringLiteral("com1")) return nullptr;
  return simulator;
}

// The next open uses these settings once, as "Open Reader manual" arranges.
inline void SetManualOpen(CMarlinView* view, int baudRate, int protocol) {
  view->manualBaudRate = baudRate;
  view->manualProtocol = protocol;
  view->probeFlag = false;
}

}  // namespace shell_test
