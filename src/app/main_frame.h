#pragma once
// The main window: menus, accelerators, toolbar with the port selector, status bar, snapping.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <string>

class QAction;
class QComboBox;
class QToolBar;
class CMarlinDoc;
class CMarlinView;
class CWindowSnapper;

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  enum class Command {
    ScanPorts,
    OpenClose,
    OpenCloseFast,
    OpenManual,
    SetTimeout,
    FactoryDefaults,
    SetRegisterNow,
    ApplySettings,
    Terminal,
    DesTool,
    EditRegister,
    PcscDriver,
    FileOpen,
    FileSave,
    FileSaveAs,
    About,
    Exit,
    HelpTopics,
    ContextHelp,
    Count
  };

  CMainFrame();
  ~CMainFrame() override;

  QAction* Action(Command command) const { return actions_[static_cast<size_t>(command)]; }
  void EnableCommand(Command command, bool enabled);
  bool IsCommandEnabled(Command command) const;

  // Open buttons: image index (2 to 5) and pressed state, as the open/close flow sets them.
  void SetOpenButton(bool fast, int image, bool pressed, bool enabled);
  int OpenButtonImage(bool fast) const { return openImage_[fast ? 1 : 0]; }

  // The port selector.
  QComboBox* PortSelector() const { return portSelector_; }
  QString PortSelectorText() const;
  // Scan ports: refill the selector with the ports that open now, select the first.
  void FillPortSelector();

  CMarlinDoc* Document() const { return document_; }
  CMarlinView* View() const { return view_; }
  CWindowSnapper* Snapper() const { return snapper_; }

  // Re-evaluates the enabled and checked states of the commands (the framework's update pass).
  void UpdateCommandStates();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void OnScanPorts();
  void OnOpenManual();
  void OnSetTimeout();
  void OnPcscDriver();
  void OnAbout();
  void OnPortSelected(int index);

  std::array<QAction*, static_cast<size_t>(Command::Count)> actions_{};
  std::array<int, 2> openImage_{3, 5};
  QToolBar* toolBar_ = nullptr;
  QComboBox* portSelector_ = nullptr;
  CMarlinDoc* document_ = nullptr;
  CMarlinView* view_ = nullptr;
  CWindowSnapper* snapper_ = nullptr;
};
