/*
 * Builds the main window's view: a header with the reader's version and device ID, a tab sheet
 * holding ten pages indexed by the Tab enum, and three tool windows owned by the main frame.
 * Opening and closing the reader run through OnOpenCloseReader. It stops terminal polling and
 * opens or closes the session, then calls CommonEnd, so every page, the terminal and the
 * edit-register window hear of the change before polling restarts. Apply Settings and Factory
 * Defaults go to the active page with the port in normal read mode, then back to poll mode. Pages
 * reach the reader and the main frame through the PageServices methods at the end.
 */
#include "app/marlin_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/connection_dialogs.h"
#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/settings_format.h"
#include "app/window_snapper.h"
#include "common/file_io.h"
#include "pages/view_desfire.h"
#include "firmware/view_firmware.h"
#include "pages/view_iso_commands.h"
#include "pages/view_jewel_tag.h"
#include "tools/view_ksw.h"
#include "pages/view_myds.h"
#include "pages/view_operations.h"
#include "pages/view_ticketing.h"
#include "pages/view_wiegand.h"
#include "registers/edit_register.h"
#include "registers/view_register.h"
#include "terminal/dialog_terminal.h"
#include "tools/des_tool.h"
#include "widgets/property_page.h"
#include "widgets/wait_cursor.h"

namespace {

// Order in which the pages hear of an open or close.
constexpr std::array<int, CMarlinView::TabCount> kReaderChangedOrder{
    CMarlinView::TabRegister, CMarlinView::TabOperations, CMarlinView::TabKSW,        CMarlinView::TabTicketing,
    CMarlinView::TabFirmware, CMarlinView::TabWiegand,    CMarlinView::TabIsoCommands, CMarlinView::TabDESFire,
    CMarlinView::TabMyDS,     CMarlinView::TabJewelTag};

// Order of the sections in a settings document (the terminal follows).
constexpr std::array<int, CMarlinView::TabCount> kSerializeOrder{
    CMarlinView::TabRegister, CMarlinView::TabOperations, CMarlinView::TabIsoCommands, CMarlinView::TabKSW,
    CMarlinView::TabTicketing, CMarlinView::TabDESFire,   CMarlinView::TabMyDS,       CMarlinView::TabWiegand,
    CMarlinView::TabFirmware, CMarlinView::TabJewelTag};

}  // namespace

CMarlinView::CMarlinView(CMainFrame* frame) : QWidget(frame), frame_(frame) {
  // The tool windows must exist before CreatePages, because the register page is handed the
  // edit-register window there.
  CreateToolWindows();

  versionText_ = new QLabel;
  serialText_ = new QLabel;
  for (QLabel* label : {versionText_, serialText_}) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(160);
  }
  auto* header = new QGridLayout;
  header->addWidget(new QLabel(QStringLiteral("Reader:")), 0, 0);
  header->addWidget(versionText_, 0, 1);
  header->addItem(new QSpacerItem(16, 1), 0, 2);
  header->addWidget(new QLabel(QStringLiteral("Device ID:")), 0, 3);
  header->addWidget(serialText_, 0, 4);
  header->setColumnStretch(1, 3);
  header->setColumnStretch(4, 2);

  sheet_ = new CPropertySheetExt(this);
  // All ten tabs stay in view; the window is as wide as they need.
  sheet_->tabBar()->setUsesScrollButtons(false);
  CreatePages();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 6);
  layout->setSpacing(4);
  layout->addLayout(header);
  layout->addWidget(sheet_, 1);

  // Every page is activated once, in tab order, then the register page.
  for (int tab = 0; tab < TabCount; ++tab) sheet_->setCurrentIndex(tab);
  sheet_->setCurrentIndex(TabRegister);
  // Connected only after the start-up switches above, so those call no OnTabChanged or
  // OnSetActive; from here every tab change activates its page and refreshes the frame's commands.
  connect(sheet_, &QTabWidget::currentChanged, this, &CMarlinView::OnTabChanged);

  // Polling starts once the pages and the terminal exist; OnOpenCloseReader stops it and CommonEnd
  // restarts it around each open or close.
  terminal_->StartPolling();
}

CMarlinView::~CMarlinView() {
  // The reader is closed first: CloseReader stops polling through terminal_, which points at the
  // same dialog as terminalWindow_ and would be gone after the deletes below.
  CloseReader();
  // The tool windows belong to the main frame; they go with the view.
  delete terminalWindow_.data();
  // Each QPointer yields null once its window was destroyed elsewhere, and deleting null does
  // nothing.
  delete desToolWindow_.data();
  delete editRegisterWindow_.data();
}

void CMarlinView::CreateToolWindows() {
  CMarlinApp* app = TheApp();
  // The terminal's reset closes the reader and opens it again.
  auto* terminal = new CDialogTerminal(app->session, [this] { ReopenReader(); }, app->macroFilePath, frame_);
  terminal->readerGone = [this] { OnReaderGone(); };
  // terminalWindow_ and terminal_ refer to one dialog: the QPointer tracks its lifetime as a
  // widget, terminal_ is its TerminalServices interface.
  terminalWindow_ = terminal;
  terminal_ = terminal;
  desToolWindow_ = new CDESTool(frame_);
  editRegisterWindow_ = new CEditRegister(app->session, frame_);
  // The QPointer<CEditRegister> is cast to QWidget* so all three share one list; each starts
  // hidden and gets the view's event filter and the snapper.
  for (QWidget* window : {terminalWindow_.data(), desToolWindow_.data(), static_cast<QWidget*>(editRegisterWindow_)}) {
    window->hide();
    AddToolWindow(window);
  }
}

void CMarlinView::CreatePages() {
  // The register page receives the edit-register window here, so CreateToolWindows must have run
  // before.
  auto* registerPage = new CViewRegister(*this);
  registerPage->SetEditRegister(editRegisterWindow_);
  pages_[TabRegister] = registerPage;
  pages_[TabOperations] = new CViewOperations(*this);
  pages_[TabIsoCommands] = new CViewIsoCommands(*this);
  pages_[TabKSW] = new CViewKSW(*this);
  pages_[TabTicketing] = new CViewTicketing(*this);
  pages_[TabDESFire] = new CViewDESFire(*this);
  pages_[TabMyDS] = new CViewMyDS(*this);
  pages_[TabWiegand] = new CViewWiegand(*this);
  pages_[TabJewelTag] = new CViewJewelTag(*this);
  pages_[TabFirmware] = new CViewFirmware(*this);
  // Tabs are added in array order, so a tab's index equals its Tab value whatever order the pages
  // were created in; ActiveTab comparisons, ReplacePage and OnTabChanged rely on that.
  for (CPropertyPage* page : pages_) sheet_->addTab(page, page->Title());
}

// dynamic_cast gives null when ReplacePage put a page of another type on the register tab; every
// caller here checks for that.
CViewRegister* CMarlinView::RegisterPage() const { return dynamic_cast<CViewRegister*>(pages_[TabRegister]); }

CEditRegister* CMarlinView::EditRegisterWindow() const { return editRegisterWindow_; }

void CMarlinView::ReplacePage(int tab, CPropertyPage* page) {
  // An index outside 0..TabCount-1 or a null page leaves the sheet unchanged.
  if (tab < 0 || tab >= TabCount || page == nullptr) return;
  const bool active = ActiveTab() == tab;
  // Removing and inserting move the current index; blocking currentChanged keeps OnTabChanged from
  // activating a page in between.
  const QSignalBlocker block(sheet_);
  CPropertyPage* old = pages_[static_cast<size_t>(tab)];
  sheet_->removeTab(tab);
  sheet_->insertTab(tab, page, page->Title());
  pages_[static_cast<size_t>(tab)] = page;
  if (active) sheet_->setCurrentIndex(tab);
  // The old page is deleted only after it is out of the sheet and out of pages_, so neither keeps
  // a pointer to it.
  delete old;
}

int CMarlinView::ActiveTab() const { return sheet_->currentIndex(); }

void CMarlinView::OnTabChanged(int index) {
  // currentIndex is -1 on an empty sheet; the range check then skips activation while the commands
  // are still refreshed.
  if (index >= 0 && index < TabCount) pages_[static_cast<size_t>(index)]->OnSetActive();
  frame_->UpdateCommandStates();
}

bool CMarlinView::eventFilter(QObject* watched, QEvent* event) {
  // Installed on each tool window by AddToolWindow: showing or hiding one refreshes the frame's
  // commands, and the event then goes on as usual.
  if (event->type() == QEvent::Show || event->type() == QEvent::Hide) frame_->UpdateCommandStates();
  return QWidget::eventFilter(watched, event);
}

void CMarlinView::OnOpenCloseReader() {
  CMarlinApp* app = TheApp();
  // WaitCursor is a scoped object, kept for the whole open or close including CommonEnd.
  WaitCursor wait;
  // Polling stops and the port leaves poll mode before the session changes; CommonEnd undoes both
  // on either branch.
  terminal_->StopPolling();
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadNormal);

  if (app->session.IsOpen()) {
    app->session.Close(350);
    frame_->SetOpenButton(false, 3, false, true);
    frame_->SetOpenButton(true, 5, false, true);
    ShowReaderTexts({}, {});
  } else {
    // A failed open returns early from OpenReader, but CommonEnd still runs here, so polling and
    // the pages are restored in every case.
    OpenReader();
  }
  CommonEnd();
}

void CMarlinView::OnReaderGone() {
  CMarlinApp* app = TheApp();
  // A second notice after the session is already closed does nothing.
  if (!app->session.IsOpen()) return;
  terminal_->StopPolling();
  app->session.Close();  // only frees it: no reset can reach a vanished device
  frame_->SetOpenButton(false, 3, false, true);
  frame_->SetOpenButton(true, 5, false, true);
  ShowReaderTexts({}, {});
  CommonEnd();
  // Set last, after CommonEnd, so the disconnect notice is the message left in the status bar.
  frame_->statusBar()->showMessage(QString::fromLatin1(kReaderDisconnectedText));
}

void CMarlinView::OpenReader() {
  CMarlinApp* app = TheApp();
  const std::string portName = frame_->PortSelectorText().toStdString();
  OpenRequest request;
  // The flags are copied into the request before probeFlag is reset; fastFlag and the manual
  // values stay for the next open.
  request.probe = probeFlag;
  request.fast = fastFlag;
  request.manualBaudRate = manualBaudRate;
  request.manualProtocol = manualProtocol;
  probeFlag = true;  // a manual open is used once

  auto chooser = [this](const std::vector<uint8_t>& ids) {
    CSelectStationID dialog(ids, frame_);
    // The open runs under a busy override cursor; an arrow cursor is pushed for the dialog and
    // popped when it closes, and the chosen ID goes back to the session.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    dialog.exec();
    QGuiApplication::restoreOverrideCursor();
    return dialog.ChosenId();
  };
  // Opening can take seconds; the window stays blocked, but the status bar says what it does.
  auto progress = [this](const std::string& step) {
    frame_->statusBar()->showMessage(QString::fromStdString(step));
    // repaint() paints at once, since the event loop does not run while the session opens.
    frame_->statusBar()->repaint();
  };
  ShowReaderTexts({}, {});
  const QString shownBefore = frame_->statusBar()->currentMessage();  // the port's device
  const OpenResult result = app->session.Open(portName, request, chooser, progress);
  // The progress steps overwrote the status bar; its earlier message comes back whatever the
  // result.
  frame_->statusBar()->showMessage(shownBefore);
  if (result == OpenResult::PortFailed) {
    // Why it did not open (in use, no such device) stays in the status bar after the message.
    if (!app->session.OpenFailure().empty()) {
      // The session's failure reason replaces that message; with an empty reason the earlier
      // message stays.
      frame_->statusBar()->showMessage(QString::fromStdString(app->session.OpenFailure()));
    }
    app->Error(QStringLiteral("Can not open communication device!"));
    return;
  }
  if (result == OpenResult::DeviceFailed) {
    app->Error(QStringLiteral("Can not initialize reader!"));
    return;
  }

  const std::string version = app->session.VersionText();
  // A reader in bootloader mode switches to the tab titled Firmware; the switch goes through
  // currentChanged, so that page's OnSetActive runs.
  if (app->session.IsBootloader()) {
    for (int tab = 0; tab < sheet_->count(); ++tab) {
      if (sheet_->tabText(tab) == QStringLiteral("Firmware")) sheet_->setCurrentIndex(tab);
    }
  }
  // A fast open and a normal open leave the open buttons in different states.
  if (fastFlag) {
    frame_->SetOpenButton(true, 4, true, true);
    frame_->SetOpenButton(false, 3, false, false);
  } else {
    frame_->SetOpenButton(false, 2, true, true);
    frame_->SetOpenButton(true, 5, false, false);
  }
  // The labels are filled only after a successful open; the failure paths return with them still
  // cleared.
  ShowReaderTexts(version, app->session.SerialText());
}

void CMarlinView::ShowReaderTexts(const std::string& version, const std::string& serial) {
  // fromLatin1 on c_str() stops at the first zero byte, and an empty string clears the label.
  versionText_->setText(QString::fromLatin1(version.c_str()));
  serialText_->setText(QString::fromLatin1(serial.c_str()));
}

void CMarlinView::CommonEnd() {
  CMarlinApp* app = TheApp();
  terminal_->RefreshCommandList();
  // Pages hear of the change in kReaderChangedOrder, not in tab order.
  for (int tab : kReaderChangedOrder) pages_[static_cast<size_t>(tab)]->OnReaderChanged();
  // The edit-register window is checked through its QPointer, since it may have been destroyed.
  if (editRegisterWindow_) editRegisterWindow_->UpdateEditRegister();
  // After every change of reader, any pending register apply is dropped and Apply Settings starts
  // disabled.
  pages_[TabRegister]->ApplyPending = 0;
  frame_->EnableCommand(CMainFrame::Command::ApplySettings, false);
  // Poll mode and polling come back only after every page and tool window has been told.
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadPoll);
  terminal_->StartPolling();
  frame_->UpdateCommandStates();
}

void CMarlinView::CloseReader() {
  CMarlinApp* app = TheApp();
  // Does nothing without the application or without an open session, so the destructor can call it
  // at any time.
  if (app == nullptr || !app->session.IsOpen()) return;
  terminal_->StopPolling();
  SetReadMode(app->Port(), ReadNormal);
  app->session.Close(300);
}

void CMarlinView::OnFactoryDefaults() {
  CMarlinApp* app = TheApp();
  const int tab = ActiveTab();
  // The active page works with the port in normal read mode and poll mode comes back after; both
  // steps are skipped when there is no port.
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadNormal);
  // Every page but the firmware page (the last tab) has factory defaults.
  if (tab >= 0 && tab < TabFirmware) pages_[static_cast<size_t>(tab)]->LoadFactoryDefaults();
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadPoll);
}

void CMarlinView::OnApplySettings() {
  // When the register tab holds no CViewRegister, 9600 is used, which never asks the high-rate
  // question.
  ApplySettings(RegisterPage() != nullptr ? RegisterPage()->ChosenBaudRate() : 9600);
}

void CMarlinView::ApplySettings(int32_t chosenBaudRate) {
  CMarlinApp* app = TheApp();
  // Example: 230400 asks first and only Yes goes on; 115200 itself goes straight to the apply.
  if (chosenBaudRate > 115200) {
    const auto answer = app->Message(
        {QStringLiteral("Attention: Only USB reader devices supporting higher baud rates!\n"
                        "You are not able to communicate with serial reader devices any more!\n\n"
                        "Do you really want to update the register settings?"),
         QStringLiteral("High Baud Rates for USB reader devices"), QMessageBox::Question,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes) return;
  }
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadNormal);
  // The focused widget is kept in a QPointer, so focus returns to it after the apply only if it
  // still exists.
  QPointer<QWidget> focused = QApplication::focusWidget();
  const int tab = ActiveTab();
  // Only the register page applies settings here; on other tabs just the pending flag is cleared.
  if (tab == TabRegister && RegisterPage() != nullptr) RegisterPage()->ApplySettings();
  if (tab >= 0 && tab < TabCount) pages_[static_cast<size_t>(tab)]->ApplyPending = 0;
  if (focused) focused->setFocus();
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadPoll);
}

void CMarlinView::OnSetRegisterNow() {
  CMarlinApp* app = TheApp();
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadNormal);
  if (ActiveTab() == TabRegister && RegisterPage() != nullptr) RegisterPage()->SetRegisterNow();
  if (app->Port() != nullptr) SetReadMode(app->Port(), ReadPoll);
}

bool CMarlinView::RegisterControlHasFocus() const {
  return RegisterPage() != nullptr && RegisterPage()->HasFocusedRegisterControl();
}

bool CMarlinView::LoadSettings(const QString& path) {
  CMarlinApp* app = TheApp();
  // An open reader is required, as for saving; CMarlinDoc gives the document no file name when
  // this returns false.
  if (!app->session.IsOpen()) {
    app->Error(QStringLiteral("No reader opened!"));
    return false;
  }
  std::string sharedText, error;
  // The whole file, by its absolute path, is read into memory before any page sees it.
  const FileRead read = ReadFile(QFileInfo(path).absoluteFilePath().toStdString(), sharedText, &error);
  if (read != FileRead::Ok) {
    // Why (a folder, a FIFO, too large) on a second line.
    const QString reason = read == FileRead::Missing ? QStringLiteral("no such file") : QString::fromStdString(error);
    app->Error(QStringLiteral("Cannot read the file %1.\n%2").arg(path, reason));
    return false;
  }
  CSettingsArchive archive = CSettingsArchive::ForLoading(sharedText);
  // Sections are read in kSerializeOrder and then the terminal, the order SaveSettings writes
  // them; changing one order without the other mismatches the sections of every existing file.
  for (int tab : kSerializeOrder) pages_[static_cast<size_t>(tab)]->Serialize(archive);
  terminal_->Serialize(archive);
  return true;
}

bool CMarlinView::SaveSettings(const QString& path) {
  CMarlinApp* app = TheApp();
  // Checked before the file is touched: without a reader the old file stays as it is.
  if (!app->session.IsOpen()) {
    app->Error(QStringLiteral("No reader opened!"));
    return false;
  }
  std::string content;
  // The whole document is built in memory; the file is written only once every page and the
  // terminal are stored.
  CSettingsArchive archive = CSettingsArchive::ForStoring(content);
  for (int tab : kSerializeOrder) pages_[static_cast<size_t>(tab)]->Serialize(archive);
  terminal_->Serialize(archive);
  std::string error;
  // On failure the write's error text is shown in parentheses, and false leaves CMarlinDoc's file
  // name unchanged.
  if (!WriteFileAtomically(path.toStdString(), content, &error)) {
    app->Error(QStringLiteral("The settings could not be saved (%1).").arg(QString::fromStdString(error)));
    return false;
  }
  return true;
}

void CMarlinView::ShowTerminalWindow(bool show) {
  if (show) {
    // Raised as well as shown so it comes in front of the main window.
    terminalWindow_->show();
    terminalWindow_->raise();
  } else {
    terminalWindow_->hide();
  }
}

void CMarlinView::ToggleToolWindow(QWidget* window) {
  // A null window, such as a destroyed tool window from a QPointer, is ignored.
  if (window == nullptr) return;
  if (window->isVisible()) {
    window->hide();
  } else {
    window->show();
    window->raise();
  }
}

void CMarlinView::PlaceToolWindows() {
  // Snapping is suspended while this object lives, so these moves are not snapped to other
  // windows.
  const CWindowSnapper::Suspend noSnap(frame_->Snapper());
  const QRect main = frame_->frameGeometry();
  // A tool window that was never shown has no frame yet; its frame will be as wide as the
  // main window's.
  const int frameWidth = main.width() - frame_->width();
  // Example: a frame geometry of 820 by 640 around an 800 by 600 window gives frameWidth 20 and
  // frameHeight 40.
  const int frameHeight = main.height() - frame_->height();
  // The view's top-left within the frame, mapped to screen coordinates; the terminal is placed
  // against this edge.
  const int viewLeft = frame_->mapToGlobal(geometry().topLeft()).x();
  // Terminal: right edge 3 pixels left of the view, top and height of the main window.
  terminalWindow_->resize(terminalWindow_->width(), std::max(100, main.height() - frameHeight));
  // The left edge puts the terminal's frame, taken as wide as the main one, 3 pixels left of the
  // view: with viewLeft 300 and width 400, x = 300 - 3 - 420 = -123.
  terminalWindow_->move(viewLeft - 3 - (terminalWindow_->width() + frameWidth), main.top());
  // Edit register: left edge at the main window's right edge, same top.
  editRegisterWindow_->move(main.left() + main.width(), main.top());
}

// ---- Page services ----

ReaderSession& CMarlinView::Session() { return TheApp()->session; }

void CMarlinView::LogAnswer(const std::string& text, bool binary, int colour) {
  // These page services forward to the terminal, the register page or the main frame.
  terminal_->LogAnswer(text, binary, colour);
}

void CMarlinView::StopPolling() { terminal_->StopPolling(); }

void CMarlinView::StartPolling() { terminal_->StartPolling(); }

void CMarlinView::RefreshRegisterDisplay() {
  if (RegisterPage() != nullptr) RegisterPage()->RefreshDisplay();
}

void CMarlinView::ReadAllRegisters() {
  if (RegisterPage() != nullptr) RegisterPage()->ReadAllRegisters();
}

// Raised through the page services; CommonEnd and ApplySettings set it back to 0.
void CMarlinView::SetRegisterApplyPending() { pages_[TabRegister]->ApplyPending = 1; }

bool CMarlinView::ReopenReader() {
  // An open reader is toggled closed first, so the final call always opens; the result tells
  // whether that open succeeded.
  if (TheApp()->session.IsOpen()) OnOpenCloseReader();
  OnOpenCloseReader();
  return TheApp()->session.IsOpen();
}

bool CMarlinView::ToggleReader(bool normalOpen) {
  // A normal open clears fastFlag before toggling; false leaves the flag as it was.
  if (normalOpen) fastFlag = false;
  OnOpenCloseReader();
  return TheApp()->session.IsOpen();
}

void CMarlinView::EnableApplySettings(bool enabled) {
  frame_->EnableCommand(CMainFrame::Command::ApplySettings, enabled);
}

bool CMarlinView::ApplySettingsEnabled() const {
  return frame_->IsCommandEnabled(CMainFrame::Command::ApplySettings);
}

void CMarlinView::EnableDocumentCommands(bool enabled, bool readerOpen) {
  for (auto command : {CMainFrame::Command::FactoryDefaults, CMainFrame::Command::FileOpen,
                       CMainFrame::Command::FileSave, CMainFrame::Command::FileSaveAs}) {
    frame_->EnableCommand(command, enabled);
  }
  // The port selector can be used only while no reader is open.
  frame_->PortSelector()->setEnabled(!readerOpen);
}

void CMarlinView::UpdateCommandStates() { frame_->UpdateCommandStates(); }

bool CMarlinView::IsActivePage(const QWidget* page) const { return sheet_->currentWidget() == page; }

void CMarlinView::AddToolWindow(QWidget* window) {
  if (window == nullptr) return;
  // The filter sends the window's Show and Hide to eventFilter; the snapper is optional.
  window->installEventFilter(this);
  if (frame_->Snapper() != nullptr) frame_->Snapper()->AddWindow(window);
}

QMessageBox::StandardButton CMarlinView::Message(const MessageRequest& request) { return TheApp()->Message(request); }
