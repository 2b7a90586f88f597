/*
 * Holds the application object and its start-up. The constructor registers the instance in a
 * file-level pointer that TheApp() returns, and the destructor clears it. InitInstance builds the
 * main frame, which carries the document and view, opens a settings file named on the command
 * line, then places and shows the windows. Message sends each shell message box through an
 * optional hook, or else shows a modal box over the main frame.
 */
#include "app/marlin_app.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include "app/dialog_logic.h"
#include "app/main_frame.h"
#include "app/marlin_doc.h"
#include "app/marlin_view.h"

#ifndef QUILLON_PRODUCT_VERSION
// Used when the build defines no version.
#define QUILLON_PRODUCT_VERSION "0.0.0"
#endif

namespace {
CMarlinApp* g_app = nullptr;
}

CMarlinApp* TheApp() { return g_app; }

QString ProductName() { return QStringLiteral("Quillon"); }
QString ProductVersion() { return QStringLiteral(QUILLON_PRODUCT_VERSION); }
QString LegalNotice() { return QStringLiteral("Copyright (C) 2026 The Quillon developers"); }
QString CompanyName() { return QStringLiteral("The Quillon Project"); }

CMarlinApp::CMarlinApp() { g_app = this; }

CMarlinApp::~CMarlinApp() {
  // The frame (and with it the view, which closes an open reader) goes first.
  ownedFrame_.reset();
  if (g_app == this) g_app = nullptr;
}

bool CMarlinApp::InitInstance(const QStringList& arguments) {
  macroFilePath = MacroFilePath(QDir::currentPath().toStdString());

  ownedFrame_ = std::make_unique<CMainFrame>();
  mainFrame = ownedFrame_.get();
  document = mainFrame->Document();
  view = mainFrame->View();

  if (!arguments.isEmpty()) {
    if (!document->OpenDocumentFile(arguments.first())) return false;
  }

  // Centre the main window, the terminal to its left, the edit register window to its right.
  mainFrame->adjustSize();
  // adjustSize gives the frame its final size before it is centred in the primary screen's
  // available area; without a screen it stays where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    QRect frame = mainFrame->frameGeometry();
    frame.moveCenter(area.center());
    mainFrame->move(frame.topLeft());
  }
  mainFrame->show();
  view->PlaceToolWindows();
  view->ShowTerminalWindow(true);
  mainFrame->activateWindow();
  mainFrame->raise();
  return true;
}

QMessageBox::StandardButton CMarlinApp::Message(const MessageRequest& request) {
  if (messageHook) return messageHook(request);
  QMessageBox box(request.icon, request.title, request.text, request.buttons, mainFrame);
  if (request.defaultButton != QMessageBox::NoButton) box.setDefaultButton(request.defaultButton);
  // The arrow is pushed on top of any other override cursor, such as a wait cursor, for the life
  // of the box, and only that one is popped afterwards.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  QGuiApplication::restoreOverrideCursor();
  return answer;
}

QMessageBox::StandardButton CMarlinApp::Error(const QString& text) {
  return Message({text, QStringLiteral("Error"), QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok});
}
