#pragma once
// The view: "Reader:" and "Device ID:", the property sheet with the ten pages, the tool windows,
// the open/close flow and the routing of the page commands.
#include <QPointer>
#include <QTabWidget>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "widgets/page_services.h"
#include "widgets/terminal_services.h"

class QLabel;
class CMainFrame;
class CPropertyPage;
class CViewRegister;
class CEditRegister;

// The property sheet. Shortcuts of the main window are window-wide in Qt, so they keep working
// while a page has the focus.
class CPropertySheetExt : public QTabWidget {
  Q_OBJECT
 public:
  explicit CPropertySheetExt(QWidget* parent = nullptr) : QTabWidget(parent) {}
};

// The view is the page host: it hands itself to every page as the page services.
class CMarlinView : public QWidget, public PageServices {
  Q_OBJECT
 public:
  // Tab order of the pages.
  enum Tab { TabRegister = 0, TabOperations, TabIsoCommands, TabKSW, TabTicketing, TabDESFire, TabMyDS,
             TabWiegand, TabJewelTag, TabFirmware, TabCount };

  explicit CMarlinView(CMainFrame* frame);
  ~CMarlinView() override;

  CPropertySheetExt* Sheet() const { return sheet_; }
  CPropertyPage* Page(int tab) const { return pages_[static_cast<size_t>(tab)]; }
  CViewRegister* RegisterPage() const;
  // Puts `page` in place of the page on `tab` (same tab title and position) and deletes the old
  // one. Lets a page be tried inside the shell, for example by tests.
  void ReplacePage(int tab, CPropertyPage* page);
  int ActiveTab() const;
  QLabel* VersionText() const { return versionText_; }
  QLabel* SerialText() const { return serialText_; }

  // Open flags and manual settings.
  bool probeFlag = true;
  bool fastFlag = false;
  int32_t manualBaudRate = 9600;
  int manualProtocol = 0;

  // The open/close toggle: closes an open reader, otherwise opens one.
  void OnOpenCloseReader();
  void OnFactoryDefaults();
  // Apply Settings with the baud rate chosen on the register page.
  void OnApplySettings();
  void ApplySettings(int32_t chosenBaudRate);
  void OnSetRegisterNow();
  bool RegisterControlHasFocus() const;
  // Closing the view: resets and closes an open reader.
  void CloseReader();
  // The open reader's device vanished: close it (without reset) and show the closed state.
  void OnReaderGone();

  // Settings documents; "No reader opened!" without an open reader. False when nothing was
  // loaded or saved.
  bool LoadSettings(const QString& path);
  bool SaveSettings(const QString& path);

  TerminalServices* Terminal() const { return terminal_; }
  QWidget* TerminalWindow() const { return terminalWindow_; }
  QWidget* DesToolWindow() const { return desToolWindow_; }
  CEditRegister* EditRegisterWindow() const;
  void ShowTerminalWindow(bool show);
  void ToggleToolWindow(QWidget* window);
  // Start-up placement: terminal left of the main window, edit register right of it.
  void PlaceToolWindows();

  // PageServices.
  ReaderSession& Session() override;
  void LogAnswer(const std::string& text, bool binary, int colour) override;
  void StopPolling() override;
  void StartPolling() override;
  void RefreshRegisterDisplay() override;
  void ReadAllRegisters() override;
  void SetRegisterApplyPending() override;
  bool ReopenReader() override;
  bool ToggleReader(bool normalOpen) override;
  void EnableApplySettings(bool enabled) override;
  bool ApplySettingsEnabled() const override;
  void EnableDocumentCommands(bool enabled, bool readerOpen) override;
  void UpdateCommandStates() override;
  bool IsActivePage(const QWidget* page) const override;
  void AddToolWindow(QWidget* window) override;
  QMessageBox::StandardButton Message(const MessageRequest& request) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateToolWindows();
  void CreatePages();
  void OpenReader();
  void CommonEnd();
  // "Reader:" and "Device ID:"; empty while no reader is open.
  void ShowReaderTexts(const std::string& version, const std::string& serial);
  void OnTabChanged(int index);

  CMainFrame* frame_;
  QLabel* versionText_;
  QLabel* serialText_;
  CPropertySheetExt* sheet_;
  std::array<CPropertyPage*, TabCount> pages_{};
  QPointer<QWidget> terminalWindow_;
  QPointer<QWidget> desToolWindow_;
  QPointer<CEditRegister> editRegisterWindow_;
  TerminalServices* terminal_ = nullptr;
};
