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
#include <string>
#include <utility>
#include <vector>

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

// Members and steps shared by the shell test objects (derive from QObject first, then this): the
// application, whose message boxes are recorded in messages_ and answered with answer_, and the
// simulated reader it talks to.
class ShellFixture {
 protected:
  std::unique_ptr<CMarlinApp> app_;
  std::unique_ptr<sim::Simulator> sim_;
  std::vector<MessageRequest> messages_;
  QMessageBox::StandardButton answer_ = QMessageBox::Yes;

  CMainFrame* Frame() const { return app_->mainFrame; }
  CMarlinView* View() const { return app_->view; }

  // A message hook that records each request and gives answer_.
  std::function<QMessageBox::StandardButton(const MessageRequest&)> RecordingHook() {
    return [this](const MessageRequest& request) {
      messages_.push_back(request);
      return answer_;
    };
  }

  // A fresh application with an empty record that answers Yes, its main window active.
  void StartShell() {
    messages_.clear();
    answer_ = QMessageBox::Yes;
    bool started = false;
    app_ = StartApp(RecordingHook(), {}, started);
    QVERIFY(started);
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
  }

  // The application goes first: it closes an open reader.
  void StopShell() {
    app_.reset();
    sim_.reset();
  }

  // Starts a simulated reader on com1 and opens it once with fixed settings.
  void OpenReader(const sim::SimConfig& config, int baudRate) {
    sim_ = StartReader(*app_, config);
    QVERIFY(sim_);
    SetManualOpen(View(), baudRate, config.binary ? 1 : 0);
    Frame()->Action(CMainFrame::Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
  }

  // Waits until the reader has received `bytes`.
  bool Received(const std::string& bytes) {
    for (int i = 0; i < 100; ++i) {
      if (sim_->ReceivedBytes().find(bytes) != std::string::npos) return true;
      QTest::qWait(20);
    }
    return false;
  }
};

}  // namespace shell_test
