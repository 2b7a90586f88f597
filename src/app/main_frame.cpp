/*
 * Builds the main window and routes every menu, toolbar and shortcut command. One QAction per
 * Command, made from a table plus the What's This action, sits in an array indexed by the enum,
 * and menus and toolbar add these same objects, so enabling or checking one shows everywhere. Most
 * commands forward to the view or the document; the frame itself keeps the port selector and the
 * open-button images. UpdateCommandStates recomputes enabled and checked states from the session
 * and the view, and runs on each focus change, each menu opening and each change of Apply through
 * EnableCommand.
 */
#include "app/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QToolBar>
#include <QWhatsThis>

#include "app/connection_dialogs.h"
#include "app/marlin_app.h"
#include "app/marlin_doc.h"
#include "app/marlin_view.h"
#include "app/shell_dialogs.h"
#include "app/toolbar_icons.h"
#include "app/window_snapper.h"
#include "link/reader_link.h"
#include "registers/view_register.h"
#include "platform/port_names.h"

// Order matters: the actions exist before the menus and toolbar look them up, CreateToolBar makes
// the port selector FillPortSelector fills, and the view exists before the first update pass,
// which does nothing while view_ is null.
CMainFrame::CMainFrame() {
  setWindowTitle(QStringLiteral("Quillon"));
  // No maximise box.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  snapper_ = new CWindowSnapper(this);

  CreateActions();
  CreateMenus();
  CreateToolBar();
  statusBar()->showMessage(QStringLiteral("Ready"));

  document_ = new CMarlinDoc(this);
  view_ = new CMarlinView(this);
  document_->SetView(view_);
  setCentralWidget(view_);
  snapper_->AddWindow(this);

  FillPortSelector();
  // These four start disabled; Save As copies Save in the update pass below, so it starts disabled
  // too.
  for (Command c : {Command::ApplySettings, Command::FactoryDefaults, Command::FileOpen, Command::FileSave}) {
    EnableCommand(c, false);
  }
  // Set Register immediately depends on which control has focus, so every focus change re-runs the
  // update pass.
  connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandStates(); });
  UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
  // Nothing reaches the view while it is being destroyed: the focus changes of its dying widgets
  // start no update pass, and pages asking the application for the view get none.
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
  if (CMarlinApp* app = TheApp(); app != nullptr && app->view == view_) app->view = nullptr;
  // The view closes an open reader and takes its tool windows with it.
  delete view_;
  // UpdateCommandStates and closeEvent test view_ for null, so both do nothing from here on.
  view_ = nullptr;
}

// Each action is owned by the frame; menus and toolbar later add the same objects, so a state set
// on one shows in both.
void CMainFrame::CreateActions() {
  struct CommandInfo {
    Command command;
    const char* text;
    QKeySequence shortcut;
    const char* status;  // status bar text
    const char* tip;     // tool tip
  };
  // Each row gives the command, the menu text with its & mnemonic, the shortcut (an empty
  // QKeySequence means none), the status bar text and the tool tip.
  const CommandInfo commands[] = {
      {Command::ScanPorts, "&Scan all available ports", QKeySequence(Qt::Key_F8), "Scan all available Ports",
       "Scan available Ports"},
      {Command::OpenClose, "&Open / Close Reader", QKeySequence(Qt::Key_F5), "Open / Close Reader",
       "Open / Close Reader"},
      {Command::OpenCloseFast, "Open / &Close Reader fast", QKeySequence(Qt::Key_F6), "Open / Close Reader fast",
       "Open / Close Reader fast"},
      {Command::OpenManual, "Open Reader &manual", QKeySequence(Qt::Key_F7),
       "Open Reader with manual baud rate and protocol", "Open Reader manual"},
      {Command::SetTimeout, "S&et Communication Timeout", QKeySequence(), "Set Communication Timeout",
       "Set Communication Timeout"},
      {Command::FactoryDefaults, "&Factory Defaults", QKeySequence(Qt::CTRL | Qt::Key_D),
       "Load the factory defaults of the active page", "Factory Defaults"},
      {Command::SetRegisterNow, "Set Register / Flag immediately", QKeySequence(),
       "Set Register / Flag immediately for focused input control",
       "Set Register / Flag immediately for focused input control"},
      {Command::ApplySettings, "&Apply Settings", QKeySequence(Qt::CTRL | Qt::Key_W), "Apply the changed settings",
       "Apply Settings"},
      {Command::Terminal, "&Terminal", QKeySequence(Qt::CTRL | Qt::Key_T), "Shows / Hides the Terminal",
       "Terminal"},
      {Command::DesTool, "&DES Tool", QKeySequence(), "Shows / Hides the DES Tool", "DES Tool"},
      {Command::EditRegister, "&Edit Register", QKeySequence(Qt::CTRL | Qt::Key_R),
       "Shows / Hides the Edit Register window", "Edit Register"},
      {Command::PcscDriver, "&PC/SC Driver Information", QKeySequence(),
       "Shows and controls the PC/SC driver that may hold a port", "PC/SC Driver Information"},
      {Command::FileOpen, "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), "Open a settings document", "Open"},
      {Command::FileSave, "&Save", QKeySequence(Qt::CTRL | Qt::Key_S), "Save the settings document", "Save"},
      {Command::FileSaveAs, "Save &As...", QKeySequence(), "Save the settings document with a new name", "Save As"},
      {Command::About, "&About...", QKeySequence(), "Display program information, version number and copyright",
       "About"},
      {Command::Exit, "E&xit", QKeySequence(), "Quit the application", "Exit"},
      {Command::HelpTopics, "&Help Topics", QKeySequence(Qt::Key_F1), "List Help topics", "Help Topics"},
  };
  // Slots are indexed by the enum value; every Command before Count needs its slot set here or
  // just below, because Action() returns the slot unchecked.
  for (const CommandInfo& info : commands) {
    auto* action = new QAction(QString::fromLatin1(info.text), this);
    action->setShortcut(info.shortcut);
    action->setStatusTip(QString::fromLatin1(info.status));
    action->setToolTip(QString::fromLatin1(info.tip));
    actions_[static_cast<size_t>(info.command)] = action;
  }
  // Qt's What's This action switches the cursor into context help mode; it takes the ContextHelp
  // slot like the table's actions.
  QAction* contextHelp = QWhatsThis::createAction(this);
  contextHelp->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
  contextHelp->setStatusTip(QStringLiteral("Display help for clicked on buttons, menus and windows"));
  contextHelp->setToolTip(QStringLiteral("Help"));
  actions_[static_cast<size_t>(Command::ContextHelp)] = contextHelp;

  // Only commands shown on the toolbar get icons; both open buttons start with the images of a
  // closed reader.
  Action(Command::FileOpen)->setIcon(ToolbarIcon(ToolbarImage::FileOpen));
  Action(Command::FileSave)->setIcon(ToolbarIcon(ToolbarImage::FileSave));
  Action(Command::ScanPorts)->setIcon(ToolbarIcon(ToolbarImage::ScanPorts));
  Action(Command::OpenClose)->setIcon(ToolbarIcon(ToolbarImage::ReaderClosed));
  Action(Command::OpenCloseFast)->setIcon(ToolbarIcon(ToolbarImage::ReaderClosedFast));
  Action(Command::FactoryDefaults)->setIcon(ToolbarIcon(ToolbarImage::FactoryDefaults));
  Action(Command::SetRegisterNow)->setIcon(ToolbarIcon(ToolbarImage::SetRegisterNow));
  Action(Command::ApplySettings)->setIcon(ToolbarIcon(ToolbarImage::ApplySettings));
  Action(Command::SetTimeout)->setIcon(ToolbarIcon(ToolbarImage::SetTimeout));
  // The open buttons show the reader's state as pressed; the three window commands show whether
  // their tool window is visible.
  for (Command c : {Command::OpenClose, Command::OpenCloseFast, Command::Terminal, Command::DesTool,
                    Command::EditRegister}) {
    Action(c)->setCheckable(true);
  }

  connect(Action(Command::ScanPorts), &QAction::triggered, this, &CMainFrame::OnScanPorts);
  // Qt flips a checkable action before triggered fires, so both buttons are first restored from
  // their stored images: 2 counts as pressed for the normal button and 4 for the fast one, so a
  // stored 3 unchecks the normal button again. Then the button used is recorded in fastFlag and
  // the view's open/close flow runs, which sets the images anew.
  auto openClose = [this](bool fast) {
    // The pressed state follows the reader, not the click.
    SetOpenButton(false, openImage_[0], openImage_[0] == 2, Action(Command::OpenClose)->isEnabled());
    SetOpenButton(true, openImage_[1], openImage_[1] == 4, Action(Command::OpenCloseFast)->isEnabled());
    view_->fastFlag = fast;
    view_->OnOpenCloseReader();
  };
  connect(Action(Command::OpenClose), &QAction::triggered, this, [openClose] { openClose(false); });
  connect(Action(Command::OpenCloseFast), &QAction::triggered, this, [openClose] { openClose(true); });
  connect(Action(Command::OpenManual), &QAction::triggered, this, &CMainFrame::OnOpenManual);
  connect(Action(Command::SetTimeout), &QAction::triggered, this, &CMainFrame::OnSetTimeout);
  // These three act on the view's active page or focused control; the frame only forwards them.
  connect(Action(Command::FactoryDefaults), &QAction::triggered, this, [this] { view_->OnFactoryDefaults(); });
  connect(Action(Command::SetRegisterNow), &QAction::triggered, this, [this] { view_->OnSetRegisterNow(); });
  connect(Action(Command::ApplySettings), &QAction::triggered, this, [this] { view_->OnApplySettings(); });
  connect(Action(Command::Terminal), &QAction::triggered, this, [this] {
    // Shown again, the terminal is repainted at once. Its command list is already current (every
    // open and close rebuilds it); rebuilding it here would stop a loop or macro that ran while
    // the window was hidden.
    view_->ToggleToolWindow(view_->TerminalWindow());
    if (view_->TerminalWindow()->isVisible()) view_->TerminalWindow()->update();
  });
  connect(Action(Command::DesTool), &QAction::triggered, this, [this] { view_->ToggleToolWindow(view_->DesToolWindow()); });
  connect(Action(Command::EditRegister), &QAction::triggered, this,
          [this] { view_->ToggleToolWindow(view_->EditRegisterWindow()); });
  connect(Action(Command::PcscDriver), &QAction::triggered, this, &CMainFrame::OnPcscDriver);
  connect(Action(Command::FileOpen), &QAction::triggered, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"), QString(), CMarlinDoc::FileFilter());
    if (!path.isEmpty()) document_->OpenDocumentFile(path);
  });
  connect(Action(Command::FileSave), &QAction::triggered, this, [this] { document_->DoFileSave(); });
  connect(Action(Command::FileSaveAs), &QAction::triggered, this, [this] { document_->DoSaveAs(); });
  connect(Action(Command::About), &QAction::triggered, this, &CMainFrame::OnAbout);
  connect(Action(Command::Exit), &QAction::triggered, this, &QWidget::close);
  // No help file is read; the fixed text appears in a What's This bubble at the centre of the
  // window.
  connect(Action(Command::HelpTopics), &QAction::triggered, this, [this] {
    QWhatsThis::showText(mapToGlobal(rect().center()),
                         QStringLiteral("No help file comes with this program. Use Shift+F1 and click on a "
                                        "control for its description."),
                         this);
  });
}

void CMainFrame::CreateMenus() {
  QMenu* reader = menuBar()->addMenu(QStringLiteral("&Reader"));
  reader->addAction(Action(Command::ScanPorts));
  reader->addSeparator();
  reader->addAction(Action(Command::OpenClose));
  reader->addAction(Action(Command::OpenCloseFast));
  reader->addAction(Action(Command::OpenManual));
  reader->addSeparator();
  reader->addAction(Action(Command::SetTimeout));
  reader->addSeparator();
  reader->addAction(Action(Command::FactoryDefaults));
  reader->addAction(Action(Command::SetRegisterNow));
  reader->addAction(Action(Command::ApplySettings));
  QMenu* window = menuBar()->addMenu(QStringLiteral("&Window"));
  window->addAction(Action(Command::Terminal));
  window->addAction(Action(Command::DesTool));
  window->addAction(Action(Command::EditRegister));
  window->addSeparator();
  window->addAction(Action(Command::PcscDriver));
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(Action(Command::FileOpen));
  file->addAction(Action(Command::FileSave));
  file->addAction(Action(Command::FileSaveAs));
  file->addSeparator();
  file->addAction(Action(Command::Exit));
  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(Action(Command::HelpTopics));
  help->addAction(Action(Command::ContextHelp));
  help->addSeparator();
  help->addAction(Action(Command::About));
  // Opening any menu refreshes enabled and checked states first, so its items show the current
  // reader and window state.
  for (QMenu* menu : {reader, window, file, help}) {
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
  }
}

void CMainFrame::CreateToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Toolbar"));
  toolBar_->setObjectName(QStringLiteral("MainToolBar"));
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(24, 24));
  toolBar_->addAction(Action(Command::FileOpen));
  toolBar_->addAction(Action(Command::FileSave));
  toolBar_->addSeparator();
  // The port selector sits on the toolbar between the file buttons and Scan, and is sized for six
  // characters plus an icon rather than for its longest entry.
  portSelector_ = new QComboBox(toolBar_);
  portSelector_->setObjectName(QStringLiteral("PortSelector"));
  portSelector_->setMinimumContentsLength(6);
  portSelector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  portSelector_->setMaxVisibleItems(8);
  portSelector_->setStatusTip(QStringLiteral("Set Communication Device"));
  portSelector_->setToolTip(QStringLiteral("Set Communication Device"));
  toolBar_->addWidget(portSelector_);
  // activated fires only on a user choice, not on setCurrentIndex, so FillPortSelector calls
  // OnPortSelected itself.
  connect(portSelector_, &QComboBox::activated, this, &CMainFrame::OnPortSelected);
  // While the list is open, the hovered entry's "name: device" text, kept in its tool tip role,
  // shows in the status bar.
  connect(portSelector_, &QComboBox::highlighted, this, [this](int index) {
    statusBar()->showMessage(portSelector_->itemData(index, Qt::ToolTipRole).toString());
  });
  toolBar_->addAction(Action(Command::ScanPorts));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(Command::OpenClose));
  toolBar_->addAction(Action(Command::OpenCloseFast));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(Command::FactoryDefaults));
  toolBar_->addAction(Action(Command::SetRegisterNow));
  toolBar_->addAction(Action(Command::ApplySettings));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(Command::SetTimeout));
  toolBar_->addSeparator();
  toolBar_->addAction(Action(Command::ContextHelp));
}

// Changing Apply re-runs the update pass at once, so the active page is marked ApplyPending as
// soon as Apply turns on.
void CMainFrame::EnableCommand(Command command, bool enabled) {
  Action(command)->setEnabled(enabled);
  if (command == Command::ApplySettings) UpdateCommandStates();
}

bool CMainFrame::IsCommandEnabled(Command command) const { return Action(command)->isEnabled(); }

// The image is remembered per button (slot 0 normal, 1 fast) so a click can restore it, and it is
// cast straight to ToolbarImage, so it must be one of that enum's values.
void CMainFrame::SetOpenButton(bool fast, int image, bool pressed, bool enabled) {
  QAction* action = Action(fast ? Command::OpenCloseFast : Command::OpenClose);
  openImage_[fast ? 1 : 0] = image;
  action->setIcon(ToolbarIcon(static_cast<ToolbarImage>(image)));
  action->setChecked(pressed);
  action->setEnabled(enabled);
}

QString CMainFrame::PortSelectorText() const { return portSelector_->currentText(); }

// Each item shows the port name and keeps "name: device" in its tool tip role, which
// OnPortSelected and the highlight handler read. An empty scan leaves the selector empty and the
// tool tip and status text as they were.
void CMainFrame::FillPortSelector() {
  portSelector_->clear();
  for (const PortListEntry& entry : ListPorts()) {
    const QString name = QString::fromStdString(entry.name);
    portSelector_->addItem(name);
    const QString device = QString::fromStdString(entry.device);
    portSelector_->setItemData(portSelector_->count() - 1, name + QStringLiteral(": ") + device, Qt::ToolTipRole);
  }
  if (portSelector_->count() > 0) {
    portSelector_->setCurrentIndex(0);
    OnPortSelected(0);
  }
}

// A negative index, meaning no item, is ignored; otherwise the device text becomes the tool tip's
// second line and the status message.
void CMainFrame::OnPortSelected(int index) {
  if (index < 0) return;
  const QString device = portSelector_->itemData(index, Qt::ToolTipRole).toString();
  portSelector_->setToolTip(QStringLiteral("Set Communication Device\n") + device);
  statusBar()->showMessage(device);
}

// Works from live state only: the session tells whether a reader is open (no application object
// counts as closed), and the view tells which control has focus and which tool windows are
// visible.
void CMainFrame::UpdateCommandStates() {
  if (view_ == nullptr) return;
  CMarlinApp* app = TheApp();
  const bool open = app != nullptr && app->session.IsOpen();
  // Scanning, manual open and the PC/SC dialog are offered only while no reader is open.
  Action(Command::ScanPorts)->setEnabled(!open);
  Action(Command::OpenManual)->setEnabled(!open);
  Action(Command::PcscDriver)->setEnabled(!open);
  // Needs both an open reader and a register control with focus.
  Action(Command::SetRegisterNow)->setEnabled(open && view_->RegisterControlHasFocus());
  // Save As has no rule of its own; it copies whatever Save was last set to.
  Action(Command::FileSaveAs)->setEnabled(Action(Command::FileSave)->isEnabled());
  // A missing tool window counts as hidden, so its command is unchecked.
  Action(Command::Terminal)->setChecked(view_->TerminalWindow() != nullptr && view_->TerminalWindow()->isVisible());
  Action(Command::DesTool)->setChecked(view_->DesToolWindow() != nullptr && view_->DesToolWindow()->isVisible());
  Action(Command::EditRegister)
      ->setChecked(view_->EditRegisterWindow() != nullptr && view_->EditRegisterWindow()->isVisible());
  // While Apply is enabled the active page has unapplied changes.
  if (Action(Command::ApplySettings)->isEnabled()) {
    // Only a tab index from 0 to TabCount - 1 marks a page; the flag is set here but never cleared
    // here.
    const int tab = view_->ActiveTab();
    if (tab >= 0 && tab < CMarlinView::TabCount) view_->Page(tab)->ApplyPending = 1;
  }
}

void CMainFrame::OnScanPorts() { FillPortSelector(); }

// The dialog starts from the view's last manual baud rate and protocol; a cancel leaves those
// values and the reader untouched.
void CMainFrame::OnOpenManual() {
  CCommSettings dialog(this);
  dialog.baudRate = view_->manualBaudRate;
  dialog.protocol = static_cast<uint8_t>(view_->manualProtocol);
  if (dialog.exec() != QDialog::Accepted) return;
  view_->manualBaudRate = dialog.baudRate;
  view_->manualProtocol = dialog.protocol;
  // Probe and fast flags are cleared before the view's open/close flow runs.
  view_->probeFlag = false;
  view_->fastFlag = false;
  view_->OnOpenCloseReader();
}

void CMainFrame::OnSetTimeout() {
  CMarlinApp* app = TheApp();
  CSetTimeout dialog(GetPortTimeout(app->Port()), this);
  if (dialog.exec() != QDialog::Accepted) return;
  // An accepted value goes to the open port when there is one, and then in every case to
  // SetPortTimeout with nullptr.
  if (app->Port() != nullptr) SetPortTimeout(app->Port(), dialog.Timeout());
  SetPortTimeout(nullptr, dialog.Timeout());
}

void CMainFrame::OnPcscDriver() {
  {
    CPCSCDriverInfo dialog(nullptr, this);
    dialog.exec();
  }
  // The rescan shows the ports as they open now, after the PC/SC driver may have taken or given
  // back one.
  FillPortSelector();
}

void CMainFrame::OnAbout() {
  CAboutDlg dialog(this);
  dialog.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  if (view_ == nullptr) return QMainWindow::closeEvent(event);
  // The reader is closed and the tool windows hidden before the default handler accepts the close.
  view_->CloseReader();
  // The cast gives the braced list a single element type, since the edit register window's pointer
  // type differs from the other two.
  for (QWidget* window : {view_->TerminalWindow(), view_->DesToolWindow(), static_cast<QWidget*>(view_->EditRegisterWindow())}) {
    if (window != nullptr) window->hide();
  }
  QMainWindow::closeEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only the first URL counts, and only if it is a local file; otherwise the drop is left
  // unaccepted.
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  document_->OpenDocumentFile(urls.first().toLocalFile());
}
