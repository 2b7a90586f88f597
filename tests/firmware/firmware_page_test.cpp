// The Firmware page in the running shell, offscreen, against the simulated reader over a pty:
// loading files, the update from the application firmware and from the bootloader, failures.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "app/settings_format.h"
#include "firmware/firmware_dialogs.h"
#include "firmware/view_firmware.h"
#include "link/reader_link.h"
#include "shell_test_support.h"
#include "sim/simulator.h"
#include "support/efw_builder.h"

namespace {

using Command = CMainFrame::Command;
using shell_test::Shot;

// Password the test images are built with. The password prompt answers with it unless a test
// changes password_.
const char kPassword[] = "Sesame";

}  // namespace

// Drives the Firmware page of a running shell. Qt runs each private slot with init() before it and
// cleanup() after it, so all per-test state is reset in init(). The message hook records every
// message box in messages_ and answers Yes.
class FirmwarePageTest : public QObject, public shell_test::ShellFixture {
  Q_OBJECT

 private:
  QTemporaryDir files_;
  // Extra per-test reaction to a message box, called after the box is recorded. init() clears it.
  std::function<void(const MessageRequest&)> onMessage_;
  // Answers given by the page's password and PIN prompts. std::nullopt stands for a cancelled
  // prompt. pinQuestions_ counts how often the PIN prompt was shown.
  std::optional<QString> password_ = QString::fromLatin1(kPassword);
  std::optional<QString> pin_ = QStringLiteral("3C5A96E1");
  int pinQuestions_ = 0;

  // dynamic_cast yields null if the firmware tab holds a widget of another type.
  CViewFirmware* Page() const { return dynamic_cast<CViewFirmware*>(View()->Page(CMarlinView::TabFirmware)); }

  // Writes the bytes unchanged to a file in the temporary directory and returns its path. The
  // unnamed ofstream is closed at the end of the statement, so the file is complete before it is
  // loaded.
  QString Write(const std::vector<uint8_t>& bytes, const QString& name = QStringLiteral("fw.efw")) {
    const QString path = files_.filePath(name);
    std::ofstream(path.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Forces binary protocol at 115200 baud whatever the caller's config says, and opens the reader
  // at that speed.
  void Open(sim::SimConfig config) {
    config.binary = true;
    config.baudRate = 115200;
    // The first open uses these settings; the update's own reopen probes as a normal open does.
    OpenReader(config, 115200);
  }

  // Replaces the file dialog with one that returns path, and clears messages_ so that only the
  // messages from this load remain.
  void Load(const QString& path) {
    Page()->SetFileChooser([path] { return path; });
    messages_.clear();
    Page()->LoadButton()->click();
  }

  QStringList Texts() const {
    QStringList texts;
    for (const MessageRequest& m : messages_) texts << m.text;
    return texts;
  }

 private slots:
  // Short answer and port time-outs keep probes of an absent or silent reader brief.
  void initTestCase() {
    SetProbeAnswerTimeout(60);
    SetPortTimeout(nullptr, 100);
  }

  void init() {
    messages_.clear();
    onMessage_ = nullptr;
    password_ = QString::fromLatin1(kPassword);
    pin_ = QStringLiteral("3C5A96E1");
    pinQuestions_ = 0;
    bool started = false;
    app_ = shell_test::StartApp(
        [this](const MessageRequest& request) {
          messages_.push_back(request);
          if (onMessage_) onMessage_(request);
          // Answering Yes to every box also confirms the update question.
          return QMessageBox::Yes;
        },
        {}, started);
    QVERIFY(started);
    Page()->SetPasswordPrompt([this] { return password_; });
    Page()->SetPinPrompt([this] {
      ++pinQuestions_;
      return pin_;
    });
  }

  void cleanup() { StopShell(); }

  // Without an open reader nothing is enabled, and the program-memory box stays checked and
  // locked. Loading a SampleImage(4) file enables Start and the EEPROM box and sets the progress
  // maximum to 4. Closing the port disables Load and Start again.
  void controlsFollowTheReaderAndTheImage() {
    QVERIFY(!Page()->LoadButton()->isEnabled());
    QVERIFY(!Page()->StartButton()->isEnabled());
    QVERIFY(Page()->ProgramBox()->isChecked() && !Page()->ProgramBox()->isEnabled());
    QVERIFY(!Page()->EepromBox()->isEnabled());
    Open(sim::SimConfig{});
    QVERIFY(Page()->LoadButton()->isEnabled());
    QVERIFY(!Page()->StartButton()->isEnabled());
    Load(Write(efw::Build(efw::SampleImage(4), kPassword)));
    QVERIFY(messages_.empty());
    QVERIFY(Page()->ImageLoaded());
    QVERIFY(Page()->StartButton()->isEnabled() && Page()->EepromBox()->isEnabled());
    QCOMPARE(Page()->Progress()->maximum(), 4);
    QVERIFY(Page()->PathField()->text().endsWith(QStringLiteral("fw.efw")));
    View()->Sheet()->setCurrentWidget(Page());
    Shot(app_->mainFrame, "firmware_page_loaded", true);
    app_->mainFrame->Action(Command::OpenClose)->trigger();
    QVERIFY(!Page()->LoadButton()->isEnabled() && !Page()->StartButton()->isEnabled());

    // The check boxes travel in the settings section "Firmware".
    Page()->EepromBox()->setChecked(true);
    std::string text;
    auto store = CSettingsArchive::ForStoring(text);
    Page()->Serialize(store);
    // Saving writes CRLF line ends and a blank line after the section.
    QCOMPARE(QString::fromStdString(text),
             QStringLiteral("[Firmware]\r\nWriteProgramMemory = 1\r\nWriteEEPROM = 1\r\n\r\n"));
    // Loading accepts LF line ends and ignores the unknown key "Other".
    const std::string loaded = "[Firmware]\nWriteProgramMemory = 0\nWriteEEPROM = 0\nOther = 5\n";
    auto load = CSettingsArchive::ForLoading(loaded);
    Page()->Serialize(load);
    QVERIFY(!Page()->ProgramBox()->isChecked() && !Page()->EepromBox()->isChecked());
  }

  // The password dialog empties its edit field on accept but keeps the value for Password(). The
  // PIN dialog starts with "3C5A96E1" and returns whatever the edit field holds.
  void dialogs() {
    CPassword password;
    QCOMPARE(password.windowTitle(), QStringLiteral("Enter Password"));
    QCOMPARE(password.Edit()->maxLength(), 16);
    QCOMPARE(password.Edit()->echoMode(), QLineEdit::Password);
    password.Edit()->setText(QStringLiteral("abc"));
    password.accept();
    QCOMPARE(password.Password(), QStringLiteral("abc"));
    QVERIFY(password.Edit()->text().isEmpty());
    CPINCode pin;
    QCOMPARE(pin.windowTitle(), QStringLiteral("Enter PIN Code"));
    QCOMPARE(pin.Edit()->maxLength(), 8);
    QCOMPARE(pin.Pin(), QStringLiteral("3C5A96E1"));
    pin.Edit()->setText(QStringLiteral("12AB"));
    QCOMPARE(pin.Pin(), QStringLiteral("12AB"));
    Shot(&password, "firmware_password_dialog", true);
    Shot(&pin, "firmware_pin_dialog", true);
  }

  void badFilesLeaveNoImage() {
    Open(sim::SimConfig{});
    const QString good = Write(efw::Build(efw::SampleImage(2), kPassword));
    QString large = files_.filePath(QStringLiteral("large.efw"));
    {
      QFile f(large);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QVERIFY(f.resize(17 * 1024 * 1024));
    }
    struct Case {
      QString path;
      std::optional<QString> password;
      // The case "sesame" shows the password comparison is case-sensitive. A cancelled prompt
      // (std::nullopt) shows no message but still drops the image.
      QString message;  // empty: none (cancel)
    } cases[] = {
        {files_.filePath(QStringLiteral("missing.efw")), QString::fromLatin1(kPassword),
         QStringLiteral("Unable to open specified file!")},
        {files_.path(), QString::fromLatin1(kPassword), QStringLiteral("Unable to open specified file!")},
        {Write({}, QStringLiteral("empty.efw")), QString::fromLatin1(kPassword),
         QStringLiteral("File too small, nothing to update!")},
        {Write(efw::Build({}, kPassword), QStringLiteral("header.efw")), QString::fromLatin1(kPassword),
         QStringLiteral("File too small, nothing to update!")},
        {large, QString::fromLatin1(kPassword),
         QStringLiteral("The file is too large for a firmware file (more than 16 MiB)!")},
        {good, QStringLiteral("sesame"), QStringLiteral("Password incorrect or invalid firmware file!")},
        {good, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
      // A good image first, so that the failure has something to throw away.
      password_ = QString::fromLatin1(kPassword);
      // A good image is loaded first, so each failing load must also clear the image, the Start
      // button and the path field.
      Load(good);
      QVERIFY(Page()->StartButton()->isEnabled());
      password_ = c.password;
      Load(c.path);
      QCOMPARE(Texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
      if (!c.message.isEmpty()) {
        QCOMPARE(messages_.front().title, QStringLiteral("Error"));
        QCOMPARE(messages_.front().icon, QMessageBox::Critical);
      }
      QVERIFY(!Page()->ImageLoaded());
      QVERIFY(!Page()->StartButton()->isEnabled());
      QVERIFY(Page()->PathField()->text().isEmpty());
    }
  }

  // The simulator reports three firmware frames and the EEPROM box is checked. The update asks for
  // confirmation (Yes/No, default No) and the PIN once. Progress passes 1 and stands at 3 when
  // "Upload complete!" appears.
  void updateFromTheApplicationFirmware() {
    sim::SimConfig config;
    config.firmwareFrames = 3;
    Open(config);
    View()->Sheet()->setCurrentWidget(Page());
    // The EEPROM box is enabled by hand so it can be checked before a file is loaded.
    Page()->EepromBox()->setEnabled(true);
    const auto plain = efw::SampleImage(3);
    Page()->EepromBox()->setChecked(true);
    Load(Write(efw::Build(plain, kPassword)));
    QVERIFY(Page()->ImageLoaded());

    std::vector<int> progress;
    connect(Page()->Progress(), &QProgressBar::valueChanged, this, [&](int value) {
      progress.push_back(value);
      if (value == 1) Shot(app_->mainFrame, "firmware_page_uploading");
    });
    int progressAtEnd = -1;
    onMessage_ = [&](const MessageRequest& m) {
      if (m.text == QStringLiteral("Upload complete!")) {
        progressAtEnd = Page()->Progress()->value();
        Shot(app_->mainFrame, "firmware_page_complete");
      }
    };
    Page()->StartButton()->click();
    QCOMPARE(Texts(), (QStringList{QStringLiteral("Do you really want to update the firmware?"),
                                   QStringLiteral("Upload complete!")}));
    QCOMPARE(messages_[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(messages_[0].defaultButton, QMessageBox::No);
    QCOMPARE(messages_[1].title, QStringLiteral("Firmware update"));
    QCOMPARE(messages_[1].icon, QMessageBox::Information);
    QCOMPARE(pinQuestions_, 1);
    QCOMPARE(progressAtEnd, 3);
    QVERIFY(std::find(progress.begin(), progress.end(), 1) != progress.end());
    // The second argument is true here, where the EEPROM box is checked, and false in the later
    // test, where it is not.
    QCOMPARE(sim_->FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, true));
    // Opened again afterwards: the new firmware runs, the port polls, the button is back.
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(QString::fromStdString(app_->session.VersionText()), QStringLiteral("Gimlet 2.x"));
    QCOMPARE(GetReadMode(app_->Port()), uint8_t{ReadPoll});
    QVERIFY(Page()->StartButton()->isEnabled());
  }

  // The first start uses a wrong PIN: the bootloader is not reached, and the reader stays on its
  // application firmware with polling restored. The second start reaches the bootloader, but the
  // simulator answers 'X' at frame 2 and the upload fails. The third start succeeds without a
  // further PIN question, so two PIN questions in all.
  void wrongPinAndAFailedUploadStartedAgain() {
    sim::SimConfig config;
    config.firmwareFrames = 2;
    config.bootloaderFaults.frame = 2;
    config.bootloaderFaults.answer = 'X';
    Open(config);
    const auto plain = efw::SampleImage(2);
    Load(Write(efw::Build(plain, kPassword)));

    pin_ = QStringLiteral("11111111");
    Page()->StartButton()->click();
    QCOMPARE(messages_.back().text, QStringLiteral("Error activating Bootloader!\r\nBe sure the PIN Code is correct!"));
    QCOMPARE(messages_.back().title, QStringLiteral("Error"));
    QCOMPARE(sim_->CurrentFamily(0x01), sim::Family::Gimlet2);
    QCOMPARE(GetReadMode(app_->Port()), uint8_t{ReadPoll});
    QVERIFY(Page()->StartButton()->isEnabled());

    pin_ = QStringLiteral("3C5A96E1");
    messages_.clear();
    Page()->StartButton()->click();
    QCOMPARE(messages_.back().text, QStringLiteral("Firmware type does not match with modul type!"));
    QCOMPARE(messages_.back().icon, QMessageBox::Critical);
    // The reader stays in its bootloader; the next start finds it without a PIN and begins again.
    QCOMPARE(sim_->CurrentFamily(0x01), sim::Family::Bootloader);
    QVERIFY(Page()->StartButton()->isEnabled());
    messages_.clear();
    Page()->StartButton()->click();
    QCOMPARE(messages_.back().text, QStringLiteral("Upload complete!"));
    QCOMPARE(pinQuestions_, 2);
    QCOMPARE(sim_->FirmwarePayloads(0x01), efw::ExpectedPayloads(plain, false));
  }

  // The settings archive can clear the program-memory box even though the page keeps it locked.
  // With both boxes cleared, Start only reports "Nothing to update!". The receive log is cleared
  // first, so an empty log proves nothing was sent.
  void nothingToUpdate() {
    Open(sim::SimConfig{});
    Load(Write(efw::Build(efw::SampleImage(1), kPassword)));
    // Both boxes cleared (as a settings file can leave them): nothing is asked, nothing sent.
    const std::string settings = "[Firmware]\r\nWriteProgramMemory = 0\r\nWriteEEPROM = 0\r\n";
    auto load = CSettingsArchive::ForLoading(settings);
    Page()->Serialize(load);
    sim_->ClearReceived();
    messages_.clear();
    Page()->StartButton()->click();
    QCOMPARE(Texts(), QStringList{QStringLiteral("Nothing to update!")});
    QCOMPARE(messages_.front().icon, QMessageBox::Information);
    QVERIFY(sim_->ReceivedBytes().empty());
  }

  // A reader that opens in bootloader mode switches the view to the Firmware tab. After it
  // vanishes, Start reports that no bootloader was found and never asks for a PIN.
  void aReaderThatIsNotThereCannotBeUpdated() {
    sim::SimConfig config;
    config.family = sim::Family::Bootloader;
    Open(config);
    QCOMPARE(View()->ActiveTab(), int(CMarlinView::TabFirmware));
    Load(Write(efw::Build(efw::SampleImage(2), kPassword)));
    sim_->Vanish();
    messages_.clear();
    Page()->StartButton()->click();
    QCOMPARE(Texts().back(), QStringLiteral("Can not find any valid Bootloader device!"));
    QCOMPARE(pinQuestions_, 0);
  }
};

int main(int argc, char** argv) { return shell_test::Run<FirmwarePageTest>(argc, argv); }

#include "firmware_page_test.moc"
