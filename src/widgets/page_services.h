#pragma once
// What a page (or tool window) may use of the rest of the program. The shell implements it and
// hands it to every page it hosts; a page never reaches the shell any other way.
#include <QMessageBox>
#include <QString>
#include <string>

#include "app/reader_session.h"
#include "widgets/terminal_services.h"

class QWidget;

// A message box as the program asks it; tests can answer it instead of a user.
struct MessageRequest {
  QString text;
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class PageServices {
 public:
  virtual ~PageServices() = default;

  // The reader: port, device, family and protocol mode live in the session. Pages borrow them
  // for the length of one action and never open or close them.
  virtual ReaderSession& Session() = 0;
  CReaderPort* Port() { return Session().Port(); }
  CReaderDevice* Device() { return Session().Device(); }
  bool ReaderOpen() { return Session().IsOpen(); }
  // Family code of the open reader, 0 when none is open.
  int ReaderFamily() { return Session().IsOpen() ? Session().ReaderFamily() : 0; }
  bool AsciiMode() { return Session().AsciiMode(); }

  // The terminal: its log and its poll timer.
  virtual void LogAnswer(const std::string& text, bool binary, int colour) = 0;
  virtual void StopPolling() = 0;
  virtual void StartPolling() = 0;

  // The register page: its display refresh from the values it holds, reading every register
  // again from the reader (which refreshes the display too), and its pending-change flag.
  virtual void RefreshRegisterDisplay() = 0;
  virtual void ReadAllRegisters() = 0;
  virtual void SetRegisterApplyPending() = 0;

  // The shell: resets the reader and opens it again through the open/close flow (every page
  // hears of both). True when a reader is open afterwards.
  virtual bool ReopenReader() = 0;
  // The shell's open/close toggle on its own: closes an open reader, or opens a closed one.
  // `normalOpen` clears the fast-open choice first, so that the open probes as a normal open
  // does. True when a reader is open afterwards.
  virtual bool ToggleReader(bool normalOpen) = 0;
  // The toolbar's "Apply Settings" button and its menu item.
  virtual void EnableApplySettings(bool enabled) = 0;
  virtual bool ApplySettingsEnabled() const = 0;
  // Factory Defaults, Open, Save and Save As, which the register page enables with its controls;
  // the port selector takes the opposite state of `readerOpen`.
  virtual void EnableDocumentCommands(bool enabled, bool readerOpen) = 0;
  // Asks the main window to re-evaluate its command states (after a focus change, say).
  virtual void UpdateCommandStates() = 0;
  // Whether `page` is the property sheet's active tab.
  virtual bool IsActivePage(const QWidget* page) const = 0;
  // A tool window joins the snapping of the main window and the other tool windows.
  virtual void AddToolWindow(QWidget* window) = 0;
  // Every message box of a page goes through here.
  virtual QMessageBox::StandardButton Message(const MessageRequest& request) = 0;
};
