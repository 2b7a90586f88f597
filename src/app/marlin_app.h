#pragma once
// The application object: start-up and the application-wide reader state every page reads.
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/reader_session.h"
#include "widgets/page_services.h"

class CMainFrame;
class CMarlinDoc;
class CMarlinView;

class CMarlinApp : public QObject {
  Q_OBJECT
 public:
  CMarlinApp();
  ~CMarlinApp() override;

  // Start-up: macro file path, main frame with document and view, the settings file named on
  // the command line (arguments without the program name), window placement. False ends the
  // program.
  bool InitInstance(const QStringList& arguments);

  // Application-wide reader state: port, device, family, protocol mode and baud rate belong to
  // the session; only the view's open/close flow opens or closes it.
  ReaderSession session;
  std::string macroFilePath;

  CMainFrame* mainFrame = nullptr;
  CMarlinDoc* document = nullptr;
  CMarlinView* view = nullptr;

  CReaderPort* Port() const { return session.Port(); }
  CReaderDevice* Device() const { return session.Device(); }

  // Every message box of the shell goes through here.
  QMessageBox::StandardButton Message(const MessageRequest& request);
  QMessageBox::StandardButton Error(const QString& text);
  std::function<QMessageBox::StandardButton(const MessageRequest&)> messageHook;

 private:
  std::unique_ptr<CMainFrame> ownedFrame_;
};

// The one application object (nullptr before it is created and after it is gone).
CMarlinApp* TheApp();

// Build-time product information for the About box.
QString ProductName();
QString ProductVersion();
QString LegalNotice();
QString CompanyName();
