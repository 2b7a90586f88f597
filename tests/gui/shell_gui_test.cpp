// The shell driven through its commands, offscreen, against simulated readers over a pty.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QStatusBar>
#include <QtTest>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/connection_dialogs.h"
#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_doc.h"
#include "app/marlin_view.h"
#include "app/settings_format.h"
#include "common/file_io.h"
#include "app/window_snapper.h"
#include "link/reader_link.h"
#include "registers/view_register.h"
#include "shell_test_support.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/terminal_engine.h"

namespace {


using Command = CMainFrame::Command;

// Saves a picture of a widget when QUILLON_SCREENSHOT_DIR names a folder.
using shell_test::Shot;

// The two settings each recording page keeps. The test reaches them through recorded_ whatever the
// page's base type.
struct Recorded {
  std::string data;
  int count = 0;
};

// A page that records what the shell asks of it and keeps two settings.
template <typename Base>
class Recording : public Base, public Recorded {
 public:
  // section names both the settings section the page reads and writes and the suffix of its log
  // entries. log must outlive the page.
  Recording(PageServices& services, const QString& title, std::string section, std::vector<std::string>* log)
      : Base(services), section_(std::move(section)), log_(log) {
    this->SetTitle(title);
  }
  // Each notice is logged as "changed <section>", so a test can check the order in which pages
  // hear of an open or a close.
  void OnReaderChanged() override { Log("changed "); }
  // Storing writes one section with Data and Count. Loading reads only when the archive has a
  // section of this name, so a file without it leaves both values as they were.
  void Serialize(CSettingsArchive& archive) override {
    Log("serialize ");
    if (archive.IsStoring()) {
      archive.WriteString(settings::SectionWriter(section_).Text("Data", data).Int("Count", count).Finish());
    } else if (const auto section = archive.ReadSection(section_)) {
      section->Text("Data", data);
      section->Int("Count", count);
    }
  }
  void LoadFactoryDefaults() override { Log("defaults "); }

 protected:
  // Entries read "<what><section>", e.g. "apply Register". LogEntries later strips the prefix
  // again.
  void Log(const char* what) { log_->push_back(what + section_); }

 private:
  std::string section_;
  // Not owned: it points at the fixture's log_, shared by every recording page.
  std::vector<std::string>* log_;
};

// The register page adds its own hooks.
class RecordingRegisterPage : public Recording<CViewRegister> {
 public:
  using Recording::Recording;
  // Apply and Set Register Now only log, so the test can see whether the shell reached the
  // register page.
  void ApplySettings() override { Log("apply "); }
  void SetRegisterNow() override { Log("set now "); }
  // The answer comes from registerFocused, which lets a test decide whether Set Register Now may
  // be enabled.
  bool HasFocusedRegisterControl() const override { return registerFocused; }
  bool registerFocused = false;
};

// One entry per tab. InstallRecordingPages indexes kPages by tab number, so the table must list
// CMarlinView::TabCount entries in tab order.
struct PageInfo {
  const char* title;
  const char* section;
};
// Tab order with the section each page writes.
const PageInfo kPages[] = {{"Register Settings", "Register"}, {"Std. Operations", "StandardOperations"},
                           {"ISO Commands", "ISOCommands"},   {"KSW", "KSW"},
                           {"Ticketing", "Ticketing"},        {"DESFire", "DESFire"},
                           {"MyD-S", "MyD-S"},                {"Wiegand", "Wiegand"},
                           {"Jewel", "JewelTag"},             {"Firmware", "Firmware"}};

}  // namespace

class ShellGuiTest : public QObject, public shell_test::ShellFixture {
  Q_OBJECT

 private:
  // Log of every recording page. It is emptied in init() and by tests before the step they check.
  std::vector<std::string> log_;
  // pages_ and recorded_ both run in tab order, so index TabKSW in either means the same page.
  std::vector<CPropertyPage*> pages_;  // tab order
  std::vector<Recorded*> recorded_;    // the same pages' settings
  // Null until InstallRecordingPages runs for the current application.
  RecordingRegisterPage* registerPage_ = nullptr;

  QAction* Act(Command c) const { return Frame()->Action(c); }

  // Stations default to the single ID 0x01. sim_ is null when the simulated reader fails to start,
  // and the result reports that.
  bool StartSim(sim::Family family, bool binary, int baud, std::vector<uint8_t> stations = {0x01}) {
    sim::SimConfig config;
    config.family = family;
    config.binary = binary;
    config.baudRate = baud;
    config.stations = std::move(stations);
    sim_ = shell_test::StartReader(*app_, config);
    return sim_ != nullptr;
  }

  // Opens once with fixed settings (no probing) as "Open Reader manual" does.
  void OpenManual(int baud, int protocol) {
    // The manual baud rate and protocol are set on the view before the open command is triggered,
    // so this open skips probing.
    shell_test::SetManualOpen(View(), baud, protocol);
    Act(Command::OpenClose)->trigger();
  }

  // A new application whose message boxes the test records and answers.
  bool NewApp(const QStringList& arguments = {}) {
    // The old application is destroyed before the new one starts, so two never exist at once.
    // started stays false when start-up ends early, e.g. on a settings file that does not exist.
    app_.reset();
    bool started = false;
    app_ = shell_test::StartApp(RecordingHook(), arguments, started);
    return started;
  }

  // Every tab's page is swapped for a recording one, with the register tab getting the subclass
  // with extra hooks. It uses View(), so it must run again after each NewApp.
  void InstallRecordingPages() {
    pages_.clear();
    recorded_.clear();
    for (int tab = 0; tab < CMarlinView::TabCount; ++tab) {
      const QString title = QString::fromLatin1(kPages[tab].title);
      if (tab == CMarlinView::TabRegister) {
        registerPage_ = new RecordingRegisterPage(*View(), title, kPages[tab].section, &log_);
        View()->ReplacePage(tab, registerPage_);
        pages_.push_back(registerPage_);
        recorded_.push_back(registerPage_);
      } else {
        auto* page = new Recording<CPropertyPage>(*View(), title, kPages[tab].section, &log_);
        View()->ReplacePage(tab, page);
        pages_.push_back(page);
        recorded_.push_back(page);
      }
    }
  }

  // rfind(prefix, 0) == 0 tests for a starting prefix: with "changed ", the entry "changed KSW"
  // gives "KSW".
  std::vector<std::string> LogEntries(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& entry : log_) {
      if (entry.rfind(prefix, 0) == 0) out.push_back(entry.substr(prefix.size()));
    }
    return out;
  }

  // Only exact text matches: a message with extra words is not counted.
  bool HasMessage(const QString& text) const {
    for (const MessageRequest& m : messages_) {
      if (m.text == text) return true;
    }
    return false;
  }

  // Runs `action` while `handle` is called on the first modal dialog of type D that shows up.
  template <typename D>
  bool WithModal(const std::function<void(D*)>& handle, const std::function<void()>& action) {
    // A 20 ms timer polls for the active modal widget while action runs. The timer fires only if
    // action enters an event loop, such as a dialog's exec(). seen makes handle run once even if
    // the dialog stays up.
    bool seen = false;
    QTimer timer;
    timer.setInterval(20);
    connect(&timer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget()); dialog != nullptr && !seen) {
        seen = true;
        handle(dialog);
      }
    });
    timer.start();
    action();
    timer.stop();
    return seen;
  }

 private slots:
  // These settings hold for the whole run, since init() creates each new application without
  // changing them.
  void initTestCase() {
    // The simulator answers at once; shorter time-outs keep the probing quick, with room left
    // for a busy machine.
    SetProbeAnswerTimeout(150);
    // A null port sets the default time-out for ports opened later.
    SetPortTimeout(nullptr, 250);
  }

  // Each test gets a fresh application, an empty message list and Ok as the answer to any message
  // box.
  void init() {
    messages_.clear();
    log_.clear();
    answer_ = QMessageBox::Ok;
    QVERIFY(NewApp());
  }

  void cleanup() { StopShell(); }

  // Only the commands that need no reader are enabled before an open.
  void startsClosedWithTheSpecifiedSheet() {
    QCOMPARE(View()->Sheet()->count(), 10);
    for (int tab = 0; tab < 10; ++tab) QCOMPARE(View()->Sheet()->tabText(tab), QString::fromLatin1(kPages[tab].title));
    QCOMPARE(View()->ActiveTab(), 0);
    for (Command c : {Command::ApplySettings, Command::FactoryDefaults, Command::FileOpen, Command::FileSave,
                      Command::FileSaveAs, Command::SetRegisterNow}) {
      QVERIFY2(!Act(c)->isEnabled(), qPrintable(Act(c)->text()));
    }
    for (Command c : {Command::ScanPorts, Command::OpenClose, Command::OpenCloseFast, Command::OpenManual,
                      Command::PcscDriver, Command::SetTimeout, Command::About}) {
      QVERIFY2(Act(c)->isEnabled(), qPrintable(Act(c)->text()));
    }
    QCOMPARE(Act(Command::OpenClose)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(Act(Command::ApplySettings)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QVERIFY(!(Frame()->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(View()->TerminalWindow()->isVisible());
    QVERIFY(Act(Command::Terminal)->isChecked());
    QVERIFY(!View()->DesToolWindow()->isVisible());
    QVERIFY(!View()->EditRegisterWindow()->isVisible());
    Shot(Frame(), "main_no_reader");
    // Menus are popped up only for pictures, because showing them has no other use in this test.
    if (!qEnvironmentVariableIsEmpty("QUILLON_SCREENSHOT_DIR")) {
      int n = 0;
      for (QMenu* menu : Frame()->menuBar()->findChildren<QMenu*>()) {
        menu->popup(QPoint(0, 0));
        Shot(menu, ("menu_" + std::to_string(n++)).c_str());
        menu->hide();
      }
    }
  }

  // The ASCII reader at 9600 answers the first probe step.
  void openNormalFillsReaderAndDeviceId() {
    // 9600 ASCII answers the first probe step.
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    InstallRecordingPages();
    Act(Command::OpenClose)->trigger();
    // On failure the first recorded message's text is printed.
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(View()->VersionText()->text(), QString::fromStdString(sim::FamilyVersionText(sim::Family::Gimlet2)));
    QVERIFY(!View()->SerialText()->text().isEmpty());
    QCOMPARE(app_->session.ReaderFamily(), int(FamilyGimlet2));
    QVERIFY(app_->session.AsciiMode());
    QCOMPARE(GetReadMode(app_->Port()), uint8_t(ReadPoll));
    // Pressed normal button, disabled fast button, and the commands that need a closed port.
    QCOMPARE(Frame()->OpenButtonImage(false), 2);
    QVERIFY(Act(Command::OpenClose)->isChecked());
    QVERIFY(!Act(Command::OpenCloseFast)->isEnabled());
    for (Command c : {Command::ScanPorts, Command::OpenManual, Command::PcscDriver}) QVERIFY(!Act(c)->isEnabled());
    // Pages hear of the open in the fixed order.
    const std::vector<std::string> order{"Register",  "StandardOperations", "KSW",         "Ticketing",
                                         "Firmware",  "Wiegand",            "ISOCommands", "DESFire",
                                         "MyD-S",     "JewelTag"};
    // Pages are told in a fixed order that is not the tab order.
    QCOMPARE(LogEntries("changed "), order);

    log_.clear();
    Act(Command::OpenClose)->trigger();
    QVERIFY(!app_->session.IsOpen());
    QCOMPARE(Frame()->OpenButtonImage(false), 3);
    QCOMPARE(Frame()->OpenButtonImage(true), 5);
    QVERIFY(!Act(Command::OpenClose)->isChecked());
    QVERIFY(Act(Command::OpenClose)->isEnabled() && Act(Command::OpenCloseFast)->isEnabled());
    for (Command c : {Command::ScanPorts, Command::OpenManual, Command::PcscDriver}) QVERIFY(Act(c)->isEnabled());
    // Closing notifies all ten pages again.
    QCOMPARE(LogEntries("changed ").size(), size_t{10});
  }

  void openFastPressesTheFastButton() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenCloseFast)->trigger();
    QVERIFY(messages_.empty());
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(Frame()->OpenButtonImage(true), 4);
    QVERIFY(Act(Command::OpenCloseFast)->isChecked());
    QVERIFY(!Act(Command::OpenClose)->isEnabled());
    QCOMPARE(View()->VersionText()->text(), QString::fromStdString(sim::FamilyVersionText(sim::Family::Gimlet2)));
    Shot(Frame(), "main_reader_open");
    // Closing with the fast button.
    Act(Command::OpenCloseFast)->trigger();
    QVERIFY(!app_->session.IsOpen());
    QCOMPARE(Frame()->OpenButtonImage(true), 5);
    QVERIFY(!Act(Command::OpenCloseFast)->isChecked());
  }

  // The binary reader at 57600: the manual dialog picks binary and button 3, which is 57600.
  void manualOpenThenProbeAgain() {
    QVERIFY(StartSim(sim::Family::Gimlet2, true, 57600));
    const bool seen = WithModal<CCommSettings>(
        [](CCommSettings* dialog) {
          dialog->ProtocolGroup()->button(1)->click();
          dialog->BaudGroup()->button(3)->click();  // 57600
          dialog->accept();
        },
        [this] { Act(Command::OpenManual)->trigger(); });
    QVERIFY(seen);
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(app_->Port()->baudRate, 57600);
    QVERIFY(!app_->session.AsciiMode());
    // After the one manual open the flag is set again, so the next normal open probes.
    QVERIFY(View()->probeFlag);  // used once
    QCOMPARE(View()->manualBaudRate, 57600);
    QCOMPARE(View()->manualProtocol, 1);

    Act(Command::OpenClose)->trigger();  // close
    QVERIFY(!app_->session.IsOpen());

    // The dialog opens with the settings last used.
    bool binaryChecked = false;
    QString baudChecked;
    QVERIFY(WithModal<CCommSettings>(
        [&](CCommSettings* dialog) {
          binaryChecked = dialog->ProtocolGroup()->button(1)->isChecked();
          baudChecked = dialog->BaudGroup()->checkedButton()->text();
          dialog->reject();
        },
        [this] { Act(Command::OpenManual)->trigger(); }));
    QVERIFY(binaryChecked);
    QCOMPARE(baudChecked, QStringLiteral("57600"));
    QVERIFY(!app_->session.IsOpen());  // Cancel opens nothing

    // The next open probes (fast, to keep the test short): it finds the reader at 57600 on its own.
    Act(Command::OpenCloseFast)->trigger();
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(app_->Port()->baudRate, 57600);
  }

  // Three stations share the line, so opening asks which one to use. The list is decimal and "12"
  // stands for 0x0C.
  void threeReadersOnOneLineAskForTheStation() {
    QVERIFY(StartSim(sim::Family::Gimlet2, true, 115200, {0x03, 0x07, 0x0C}));
    QStringList entries;
    const bool seen = WithModal<CSelectStationID>(
        [&](CSelectStationID* dialog) {
          for (int i = 0; i < dialog->Choice()->count(); ++i) entries << dialog->Choice()->itemText(i);
          dialog->Choice()->setCurrentIndex(dialog->Choice()->findText(QStringLiteral("12")));
          dialog->accept();
        },
        [this] { OpenManual(115200, 1); });
    QVERIFY(seen);
    QCOMPARE(entries, (QStringList{QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("12")}));
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(app_->Device()->stationId, uint8_t{0x0C});

    // Every later frame is addressed to station 12.
    sim_->ClearReceived();
    std::string answer;
    ExecuteCommand("", "get version", app_->Device(), answer);
    const std::string received = sim_->ReceivedBytes();
    QVERIFY(received.size() >= 6);
    QCOMPARE(uint8_t(received[0]), uint8_t{0x02});
    QCOMPARE(uint8_t(received[1]), uint8_t{0x0C});
  }

  void openingShowsItsStepsAndAFailedOpenLeavesNoTexts() {
    QVERIFY(StartSim(sim::Family::Gimlet2, true, 115200));
    QStringList steps;
    // The message before opening is kept, because the last status step puts the selected port's
    // device back.
    const QString device = Frame()->statusBar()->currentMessage();
    connect(Frame()->statusBar(), &QStatusBar::messageChanged, this, [&](const QString& text) { steps << text; });
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    // Then the selected port's device is shown again.
    QCOMPARE(steps, (QStringList{"Probing com1 at 9600 baud...", "Probing com1 at 115200 baud...",
                                 "Scanning station IDs...", "Identifying reader...", device}));
    QVERIFY(!View()->VersionText()->text().isEmpty());

    // Closed, then an open that fails: nothing of the last reader stays on show.
    Act(Command::OpenClose)->trigger();
    // Creation fails only for this one trigger. It is reset before the checks, so later opens work
    // again.
    SetDeviceCreationFails(true);
    Act(Command::OpenClose)->trigger();
    SetDeviceCreationFails(false);
    QVERIFY(!app_->session.IsOpen());
    QVERIFY(View()->VersionText()->text().isEmpty());
    QVERIFY(View()->SerialText()->text().isEmpty());
  }

  // A reader that reports a bootloader switches the view from the first tab to the firmware tab.
  void bootloaderOpensTheFirmwareTab() {
    QVERIFY(StartSim(sim::Family::Bootloader, true, 115200));
    QCOMPARE(View()->ActiveTab(), 0);
    OpenManual(115200, 1);
    QVERIFY(app_->session.IsOpen());
    QVERIFY(View()->VersionText()->text().startsWith(QStringLiteral("Bootloader")));
    QCOMPARE(View()->ActiveTab(), int(CMarlinView::TabFirmware));
  }

  void aReaderThatVanishesIsClosedAndOpensAgain() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    auto* terminal = static_cast<CDialogTerminal*>(View()->TerminalWindow());
    sim_->Vanish();  // the cable is pulled
    // QTRY_VERIFY_WITH_TIMEOUT keeps running the event loop for up to 3000 ms, so the shell's
    // polling can notice the lost device.
    QTRY_VERIFY_WITH_TIMEOUT(!app_->session.IsOpen(), 3000);
    const std::string& doc = terminal->Engine().log.Document();
    // The RTF log must hold the notice with its colour switch and paragraph end. On failure the
    // whole document is printed.
    QVERIFY2(doc.find("\\cf4 Reader disconnected.\\par") != std::string::npos, doc.c_str());
    QCOMPARE(Frame()->statusBar()->currentMessage(), QStringLiteral("Reader disconnected."));
    QVERIFY(messages_.empty());  // reported, not asked about
    Shot(Frame(), "main_reader_disconnected");
    QVERIFY(View()->VersionText()->text().isEmpty());
    QVERIFY(!Act(Command::OpenClose)->isChecked());
    QCOMPARE(Frame()->OpenButtonImage(false), 3);
    QCOMPARE(Frame()->OpenButtonImage(true), 5);
    for (Command c : {Command::ScanPorts, Command::OpenManual, Command::OpenCloseFast}) QVERIFY(Act(c)->isEnabled());
    // Polling a closed reader logs nothing more.
    QTest::qWait(100);
    QCOMPARE(terminal->Engine().log.Document(), doc);

    // The device comes back under the same name: F5 opens it as usual.
    QVERIFY(sim_->Start());
    Act(Command::OpenClose)->trigger();
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QVERIFY(app_->session.IsOpen());
    QVERIFY(!app_->session.DeviceGone());
    QCOMPARE(View()->VersionText()->text(), QString::fromStdString(sim::FamilyVersionText(sim::Family::Gimlet2)));
  }

  // "com2" names no existing device, so the open fails with one critical message and the buttons
  // return to their closed look.
  void openFailureMessage() {
    // A name whose device does not exist.
    Frame()->PortSelector()->addItem(QStringLiteral("com2"));
    Frame()->PortSelector()->setCurrentIndex(Frame()->PortSelector()->count() - 1);
    Act(Command::OpenClose)->trigger();
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("Can not open communication device!"));
    QCOMPARE(messages_[0].icon, QMessageBox::Critical);
    QVERIFY(!app_->session.IsOpen());
    QVERIFY(!Act(Command::OpenClose)->isChecked());
    QVERIFY(Act(Command::OpenClose)->isEnabled() && Act(Command::OpenCloseFast)->isEnabled());
    QCOMPARE(Frame()->OpenButtonImage(false), 3);
    // A dangling port-directory entry does not fall back to the fixed table's device, and the
    // status bar says why the port did not open.
    const QString entry = shell_test::PortDirectory() + QStringLiteral("/com2");
    // A symbolic link to a path that does not exist. It is removed straight after the open, before
    // any check, so a failing check cannot leave it for later tests.
    QVERIFY(QFile::link(QStringLiteral("/nonexistent-quillon-device"), entry));
    messages_.clear();
    Act(Command::OpenClose)->trigger();
    QFile::remove(entry);
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(!app_->session.IsOpen());
    // The status text gives the port name, the directory entry and the system's error text.
    QCOMPARE(Frame()->statusBar()->currentMessage(),
             QStringLiteral("com2 (") + entry + QStringLiteral("): No such file or directory."));
  }

  // The port opens but the reader cannot be set up. The shell must close the port again, as the
  // second open shows.
  void initFailureMessage() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    SetDeviceCreationFails(true);
    Act(Command::OpenClose)->trigger();
    SetDeviceCreationFails(false);
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("Can not initialize reader!"));
    QCOMPARE(messages_[0].icon, QMessageBox::Critical);
    QVERIFY(!app_->session.IsOpen());  // the port was closed again
    QVERIFY(!Act(Command::OpenClose)->isChecked());
    QCOMPARE(Frame()->OpenButtonImage(false), 3);
    // The port is free: the next open works.
    messages_.clear();
    Act(Command::OpenClose)->trigger();
    QVERIFY(messages_.empty());
    QVERIFY(app_->session.IsOpen());
  }

  // Defaults go only to the active page: the request on the firmware tab reaches no page, so only
  // "JewelTag" is logged.
  void factoryDefaultsGoToTheActivePageButNotFirmware() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    InstallRecordingPages();
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    log_.clear();
    View()->Sheet()->setCurrentIndex(CMarlinView::TabJewelTag);
    View()->OnFactoryDefaults();
    View()->Sheet()->setCurrentIndex(CMarlinView::TabFirmware);
    View()->OnFactoryDefaults();
    QCOMPARE(LogEntries("defaults "), std::vector<std::string>{"JewelTag"});
    // After the defaults the port is still in polling read mode.
    QCOMPARE(GetReadMode(app_->Port()), uint8_t(ReadPoll));
  }

  void applySettingsAndThePendingFlag() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    InstallRecordingPages();
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());

    // While Apply is enabled the active page is marked pending.
    View()->Sheet()->setCurrentIndex(CMarlinView::TabTicketing);
    // Enabling Apply marks only the page that is active at that moment.
    Frame()->EnableCommand(Command::ApplySettings, true);
    QCOMPARE(pages_[CMarlinView::TabTicketing]->ApplyPending, uint8_t{1});
    QCOMPARE(pages_[CMarlinView::TabRegister]->ApplyPending, uint8_t{0});

    // Apply on a card page clears its flag without calling the register page.
    log_.clear();
    Act(Command::ApplySettings)->trigger();
    QCOMPARE(pages_[CMarlinView::TabTicketing]->ApplyPending, uint8_t{0});
    QVERIFY(LogEntries("apply ").empty());

    // High baud rates ask first; No (the default) ends there.
    View()->Sheet()->setCurrentIndex(CMarlinView::TabRegister);
    answer_ = QMessageBox::No;
    // 230400 counts as a high rate and asks first. With No, the register page's hook is never
    // called.
    View()->ApplySettings(230400);
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].title, QStringLiteral("High Baud Rates for USB reader devices"));
    QCOMPARE(messages_[0].text,
             QStringLiteral("Attention: Only USB reader devices supporting higher baud rates!\nYou are not able to "
                            "communicate with serial reader devices any more!\n\nDo you really want to update the "
                            "register settings?"));
    QCOMPARE(messages_[0].icon, QMessageBox::Question);
    QCOMPARE(messages_[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(messages_[0].defaultButton, QMessageBox::No);
    QVERIFY(LogEntries("apply ").empty());
    answer_ = QMessageBox::Yes;
    View()->ApplySettings(230400);
    QCOMPARE(LogEntries("apply "), std::vector<std::string>{"Register"});

    // Set Register now follows the register page's focus answer while a port is open.
    registerPage_->registerFocused = true;
    // Command states are worked out again here, so the new focus answer can enable Set Register
    // Now.
    Frame()->UpdateCommandStates();
    QVERIFY(Act(Command::SetRegisterNow)->isEnabled());
    Act(Command::SetRegisterNow)->trigger();
    QCOMPARE(LogEntries("set now "), std::vector<std::string>{"Register"});

    // Open or close clears the register page's flag and disables Apply.
    pages_[CMarlinView::TabRegister]->ApplyPending = 1;
    Act(Command::OpenClose)->trigger();
    QCOMPARE(pages_[CMarlinView::TabRegister]->ApplyPending, uint8_t{0});
    QVERIFY(!Act(Command::ApplySettings)->isEnabled());
    QVERIFY(!Act(Command::SetRegisterNow)->isEnabled());  // no port
  }

  void settingsRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.cfg"));
    InstallRecordingPages();

    // Without a reader nothing is read or written, and an existing file stays as it is.
    QVERIFY(WriteFileAtomically(path.toStdString(), "[Terminal]\r\nLoop = 1\r\n\r\n"));
    QVERIFY(!app_->document->SaveDocument(path));
    QVERIFY(HasMessage(QStringLiteral("No reader opened!")));
    std::string content;
    QVERIFY(ReadWholeFile(path.toStdString(), content));
    QCOMPARE(content, std::string("[Terminal]\r\nLoop = 1\r\n\r\n"));
    QVERIFY(LogEntries("serialize ").empty());

    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    for (size_t i = 0; i < pages_.size(); ++i) {
      // Page 1 gets empty data, so the file must hold "Data = " with nothing after it and load
      // back as empty.
      recorded_[i]->data = i == 1 ? "" : "0A1B" + std::to_string(i);
      recorded_[i]->count = static_cast<int>(i) * 10;
    }
    log_.clear();
    QVERIFY(app_->document->SaveDocument(path));
    // Saving visits the pages in its own fixed order, which is neither the tab order nor the order
    // used for reader changes.
    const std::vector<std::string> order{"Register", "StandardOperations", "ISOCommands", "KSW",      "Ticketing",
                                         "DESFire",  "MyD-S",              "Wiegand",     "Firmware", "JewelTag"};
    QCOMPARE(LogEntries("serialize "), order);
    QVERIFY(ReadWholeFile(path.toStdString(), content));
    // rfind(..., 0) == 0 checks only how the file starts.
    QVERIFY(content.rfind("[Register]\r\nData = 0A1B0\r\nCount = 0\r\n\r\n[StandardOperations]\r\nData = \r\n", 0) == 0);

    // Reload into cleared pages.
    for (Recorded* page : recorded_) {
      page->data = "stale";
      page->count = -1;
    }
    QVERIFY(app_->document->OpenDocumentFile(path));
    QCOMPARE(app_->document->PathName(), QFileInfo(path).absoluteFilePath());
    for (size_t i = 0; i < pages_.size(); ++i) {
      QCOMPARE(recorded_[i]->data, i == 1 ? std::string() : "0A1B" + std::to_string(i));
      QCOMPARE(recorded_[i]->count, static_cast<int>(i) * 10);
    }

    // Sections in another order load the same.
    std::string reversed;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      reversed += settings::SectionWriter(*it).Text("Data", "FF").Int("Count", 7).Finish();
    }
    const QString other = dir.filePath(QStringLiteral("reversed.cfg"));
    QVERIFY(WriteFileAtomically(other.toStdString(), reversed));
    QVERIFY(app_->document->OpenDocumentFile(other));
    for (Recorded* page : recorded_) {
      QCOMPARE(page->data, std::string("FF"));
      QCOMPARE(page->count, 7);
    }
  }

  void f5OpensTheReaderOfTheRunScript() {
    // The simulated reader the run script starts: a Gimlet 2 in binary mode at 9600.
    QVERIFY(StartSim(sim::Family::Gimlet2, true, 9600));
    // The window must be active for the F5 key event to reach the frame's shortcut.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClick(Frame(), Qt::Key_F5);
    QVERIFY2(messages_.empty(), messages_.empty() ? "" : qPrintable(messages_[0].text));
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(View()->VersionText()->text(), QString::fromStdString(sim::FamilyVersionText(sim::Family::Gimlet2)));
    QVERIFY(!View()->SerialText()->text().isEmpty());
  }

  void settingsFileFromTheCommandLineOrDropped() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("start.cfg"));
    QVERIFY(WriteFileAtomically(path.toStdString(), "[KSW]\r\nData = 12\r\nCount = 3\r\n\r\n"));

    // A file that does not exist ends the start-up.
    QVERIFY(!NewApp({dir.filePath(QStringLiteral("missing.cfg"))}));

    // An existing one is opened; without a reader nothing is loaded.
    messages_.clear();
    QVERIFY(NewApp({path}));
    QVERIFY(HasMessage(QStringLiteral("No reader opened!")));
    // The file was not loaded, so it is not the document's file: Save asks for a name instead of
    // replacing it with the pages' present settings.
    QVERIFY(app_->document->PathName().isEmpty());

    InstallRecordingPages();
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    // Since the document has no path, Save shows a file dialog. Rejecting it writes nothing, which
    // the unchanged file content confirms.
    const bool asked = WithModal<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); },
                                              [this] { app_->document->DoFileSave(); });
    QVERIFY(asked);
    std::string content;
    QVERIFY(ReadWholeFile(path.toStdString(), content));
    QCOMPARE(content, std::string("[KSW]\r\nData = 12\r\nCount = 3\r\n\r\n"));

    // Dropped on the main window with a reader open, the file is loaded.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Frame(), &drop);
    QCOMPARE(recorded_[CMarlinView::TabKSW]->data, std::string("12"));
    QCOMPARE(recorded_[CMarlinView::TabKSW]->count, 3);
    // The file has no Ticketing section, so that page keeps the count the open left it.
    QCOMPARE(recorded_[CMarlinView::TabTicketing]->count, 0);  // no section: unchanged
    QCOMPARE(app_->document->PathName(), QFileInfo(path).absoluteFilePath());
  }

  // The terminal sits 3 pixels left of the view's left edge, in line with the main window's top.
  // The register editor starts at the main window's right edge.
  void toolWindowsAreLaidOutAndSnap() {
    const QRect main = Frame()->frameGeometry();
    QWidget* terminal = View()->TerminalWindow();
    const int viewLeft = Frame()->mapToGlobal(View()->geometry().topLeft()).x();
    QCOMPARE(terminal->frameGeometry().left() + terminal->frameGeometry().width(), viewLeft - 3);
    QCOMPARE(terminal->frameGeometry().top(), main.top());
    QCOMPARE(View()->EditRegisterWindow()->frameGeometry().left(), main.left() + main.width());

    // The main window dragged 5 pixels right of the terminal's right edge lands on it.
    const int terminalRight = terminal->frameGeometry().left() + terminal->frameGeometry().width();
    // A point 5 pixels right of the terminal's right edge snaps onto that edge, while the vertical
    // position is kept.
    const QPoint snapped = Frame()->Snapper()->SnappedPosition(Frame(), QPoint(terminalRight + 5, main.top() + 40));
    QCOMPARE(snapped, QPoint(terminalRight, main.top() + 40));
    // Moving the window (as a drag does) puts it there.
    Frame()->move(terminalRight + 5, main.top() + 40);
    // QTRY_COMPARE waits because the window system applies the move later.
    QTRY_COMPARE(Frame()->frameGeometry().topLeft(), QPoint(terminalRight, main.top() + 40));
    // A hidden tool window is no target.
    terminal->hide();
    // With the terminal hidden, the same point is returned unchanged.
    const QPoint free = Frame()->Snapper()->SnappedPosition(Frame(), QPoint(terminalRight + 5, main.top() + 40));
    QCOMPARE(free, QPoint(terminalRight + 5, main.top() + 40));
  }

  void terminalLoopSurvivesHidingAndShowing() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    QWidget* terminal = View()->TerminalWindow();
    // The controls are found by object name, so renaming them breaks this test.
    auto* loop = terminal->findChild<QCheckBox*>(QStringLiteral("loop"));
    auto* field = terminal->findChild<QComboBox*>(QStringLiteral("commandField"));
    auto* send = terminal->findChild<QPushButton*>(QStringLiteral("sendButton"));
    QVERIFY(loop != nullptr && field != nullptr && send != nullptr);
    loop->click();
    field->setEditText(QStringLiteral("v"));
    send->click();
    QCOMPARE(send->text(), QStringLiteral("Stop"));
    // Ctrl+T hides and shows the window; the loop keeps running.
    Act(Command::Terminal)->trigger();
    QVERIFY(!terminal->isVisible());
    Act(Command::Terminal)->trigger();
    QVERIFY(terminal->isVisible());
    QVERIFY(Act(Command::Terminal)->isChecked());
    QCOMPARE(send->text(), QStringLiteral("Stop"));
    send->click();
    QCOMPARE(send->text(), QStringLiteral("Send Data"));
  }

  void setTimeoutReachesOpenAndLaterPorts() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    Act(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
    // The default is saved and put back before the checks, so a failing check cannot leave the
    // shorter time-out for later tests.
    const int saved = GetPortTimeout(nullptr);
    QString shown;
    const bool seen = WithModal<CSetTimeout>(
        [&](CSetTimeout* dialog) {
          shown = dialog->Field()->text();
          // A typed 50 becomes 100, both for the open port and as the default for later ports.
          dialog->Field()->setText(QStringLiteral("50"));
          dialog->accept();
        },
        [this] { Act(Command::SetTimeout)->trigger(); });
    const int portTimeout = GetPortTimeout(app_->Port());
    const int defaultTimeout = GetPortTimeout(nullptr);
    SetPortTimeout(nullptr, saved);
    QVERIFY(seen);
    QCOMPARE(shown, QString::number(saved));  // the open port's time-out
    QCOMPARE(portTimeout, 100);
    QCOMPARE(defaultTimeout, 100);
  }

  void aPortHeldElsewhereIsLeftOut() {
    QVERIFY(StartSim(sim::Family::Gimlet2, false, 9600));
    // Another process opens the port and takes the lock a serial program takes.
    int ready[2];
    int release[2];
    QVERIFY(::pipe(ready) == 0 && ::pipe(release) == 0);
    const std::string path = sim_->SlavePath();
    const pid_t child = ::fork();
    // The child opens the pty slave and takes an exclusive, non-blocking flock. It writes '1' only
    // if both steps succeed.
    if (child == 0) {
      // Only async-signal-safe calls after fork.
      ::close(release[1]);
      ::close(ready[0]);
      const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
      (void)!::write(ready[1], &ok, 1);
      // The read returns once the parent closes release[1]. _exit then ends the child without
      // running the parent's exit handlers.
      char byte;
      (void)!::read(release[0], &byte, 1);
      ::_exit(0);
    }
    QVERIFY(child > 0);
    ::close(ready[1]);
    ::close(release[0]);
    char ok = '0';
    QCOMPARE(::read(ready[0], &ok, 1), ssize_t{1});
    ::close(ready[0]);
    QCOMPARE(ok, '1');
    // While the lock is held, a scan leaves com1 out of the list, so it is added by hand to try
    // opening it.
    Act(Command::ScanPorts)->trigger();
    const int whileHeld = Frame()->PortSelector()->findText(QStringLiteral("com1"));
    // Opening it anyway fails, and the status bar says why.
    Frame()->PortSelector()->addItem(QStringLiteral("com1"));
    Frame()->PortSelector()->setCurrentIndex(Frame()->PortSelector()->count() - 1);
    Act(Command::OpenClose)->trigger();
    const QString heldReason = Frame()->statusBar()->currentMessage();
    const bool openedWhileHeld = app_->session.IsOpen();
    ::close(release[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(whileHeld, -1);
    QVERIFY(!openedWhileHeld);
    QCOMPARE(heldReason, QStringLiteral("com1 is in use by another program."));
    Act(Command::ScanPorts)->trigger();
    // Once the lock is gone, a new scan lists com1 first.
    QCOMPARE(Frame()->PortSelector()->findText(QStringLiteral("com1")), 0);
  }
};

int main(int argc, char** argv) { return shell_test::Run<ShellGuiTest>(argc, argv); }

#include "shell_gui_test.moc"
