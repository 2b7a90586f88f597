// The shell's dialogs and hex fields, driven like a user would, without a reader.
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>
#include <map>

#include "app/connection_dialogs.h"
#include "widgets/hex_edit.h"
#include "app/shell_dialogs.h"
#include "shell_test_support.h"

namespace {

// Saves a picture of a widget when QUILLON_SCREENSHOT_DIR names a folder.
void Shot(QWidget* widget, const char* name) { shell_test::Shot(widget, name, true); }

class FakeDriver : public PcscDriverControl {
 public:
  explicit FakeDriver(bool running, bool failing) : running_(running), failing_(failing) {}
  // Stores and returns whether device number 2 was asked for, so any other number leaves the
  // driver closed and every later Request fails.
  bool OpenDevice(int n) override { return open_ = (n == 2); }
  void CloseDevice() override { open_ = false; }
  // The answer is cleared first, so a refused request never leaves text from an earlier one. Codes
  // the switch does not handle return false.
  bool Request(uint32_t code, std::string& answer) override {
    answer.clear();
    if (!open_) return false;
    switch (code) {
      case kPcscIdentify: answer = "QLN"; return true;
      // The running state is one byte, 1 or 0, which the dialog reads to choose between "running
      // on ..." and "halted".
      case kPcscRunning: answer = running_ ? "\1" : std::string(1, '\0'); return true;
      case kPcscPortPath: answer = "\\Device\\Serial0"; return true;
      case kPcscVersion: answer = "1.2.0"; return true;
      // Stop and Start share one branch: when failing_ is set both are refused and running_ keeps
      // its value; otherwise Start sets it and Stop clears it.
      case kPcscStop:
      case kPcscStart:
        if (failing_) return false;
        running_ = code == kPcscStart;
        return true;
    }
    return false;
  }

 private:
  bool running_;
  bool failing_;
  // The driver starts closed, so the dialog must call OpenDevice(2) before any request gets an
  // answer.
  bool open_ = false;
};

}  // namespace

class ShellDialogTest : public QObject {
  Q_OBJECT
 private slots:
  // The fields are set before show(), so the checked buttons show that the dialog reads the
  // caller's values when it appears.
  void commSettingsShowsAndStoresTheChoice() {
    CCommSettings dialog;
    dialog.baudRate = 115200;
    dialog.protocol = 1;
    Shot(&dialog, "comm_settings");
    dialog.show();
    QVERIFY(dialog.ProtocolGroup()->button(1)->isChecked());
    QCOMPARE(dialog.BaudGroup()->checkedButton()->text(), QStringLiteral("115200"));

    // A click stores at once; Cancel gives the caller's values back.
    // What the dialog held before Cancel is recorded inside and checked after exec() returns: a
    // failing QCOMPARE inside the lambda would return from it and leave the dialog open for ever.
    int clickedBaud = 0;
    // Both lambdas are queued with a zero delay, so they run only once exec() has started its
    // event loop.
    int clickedProtocol = -1;
    QTimer::singleShot(0, &dialog, [&] {
      dialog.BaudGroup()->button(3)->click();
      dialog.ProtocolGroup()->button(0)->click();
      clickedBaud = dialog.baudRate;
      clickedProtocol = dialog.protocol;
      dialog.reject();
    });
    // Cancel gives back the values from before exec(), even though the clicks inside had already
    // stored 57600 and protocol 0.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(clickedBaud, 57600);
    QCOMPARE(clickedProtocol, 0);
    QCOMPARE(dialog.baudRate, 115200);
    QCOMPARE(dialog.protocol, uint8_t{1});

    // The same click, ended with accept(), keeps the stored rate.
    QTimer::singleShot(0, &dialog, [&] {
      dialog.BaudGroup()->button(3)->click();
      dialog.accept();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(dialog.baudRate, 57600);

    // 14400 has no button of its own, so the 9600 button is checked instead. Protocol 0 shows as
    // "ASCII Mode".
    CCommSettings unknownRate;
    unknownRate.baudRate = 14400;
    unknownRate.protocol = 0;
    unknownRate.show();
    QCOMPARE(unknownRate.BaudGroup()->checkedButton()->text(), QStringLiteral("9600"));
    QCOMPARE(unknownRate.ProtocolGroup()->checkedButton()->text(), QStringLiteral("ASCII Mode"));
  }

  // IDs are listed in decimal: 0x03 shows as "3" and 0x0C as "12".
  void selectStationIdListsDecimalAndReturnsTheChoice() {
    CSelectStationID dialog({0x03, 0x07, 0x0C});
    Shot(&dialog, "select_station_id");
    QCOMPARE(dialog.Choice()->count(), 3);
    QCOMPARE(dialog.Choice()->itemText(0), QStringLiteral("3"));
    QCOMPARE(dialog.Choice()->itemText(2), QStringLiteral("12"));
    QCOMPARE(dialog.ChosenId(), uint8_t{0x03});  // the first entry when nothing changes
    dialog.Choice()->setCurrentIndex(2);
    QCOMPARE(dialog.ChosenId(), uint8_t{0x0C});
    dialog.reject();  // closing any way keeps the last choice
    QCOMPARE(dialog.ChosenId(), uint8_t{0x0C});

    // From {0xC8, 0x00, 0x05} only the first entry, shown as "200", reaches the list.
    CSelectStationID high({0xC8, 0x00, 0x05});
    QCOMPARE(high.Choice()->count(), 1);
    QCOMPARE(high.Choice()->itemText(0), QStringLiteral("200"));
  }

  // The slider and the text field follow each other. The field takes only digits, four at most. A
  // typed 50 puts the slider at 100, its lowest value here.
  void setTimeoutClampsAndFollowsTheSlider() {
    CSetTimeout dialog(300);
    Shot(&dialog, "set_timeout");
    QCOMPARE(dialog.Slider()->value(), 300);
    QCOMPARE(dialog.Field()->text(), QStringLiteral("300"));

    dialog.Slider()->setValue(dialog.Slider()->maximum());
    QCOMPARE(dialog.Field()->text(), QStringLiteral("10000"));

    dialog.Field()->clear();
    QTest::keyClicks(dialog.Field(), QStringLiteral("5x0"));  // digits only
    QCOMPARE(dialog.Field()->text(), QStringLiteral("50"));
    QCOMPARE(dialog.Slider()->value(), 100);
    QTest::keyClicks(dialog.Field(), QStringLiteral("000"));  // four digits at most
    QCOMPARE(dialog.Field()->text(), QStringLiteral("5000"));
    QCOMPARE(dialog.Slider()->value(), 5000);

    dialog.Field()->setText(QStringLiteral("50"));
    dialog.accept();
    // With "50" in the field at accept(), Timeout() gives 100, the same lower bound the slider
    // keeps.
    QCOMPARE(dialog.Timeout(), 100);
  }

  // The default constructor uses the system's own driver control; with no driver present, Start
  // stays disabled and the version shows "N/A".
  void pcscDialogWithoutDriver() {
    CPCSCDriverInfo dialog;  // this system's driver control: no such driver here
    Shot(&dialog, "pcsc_driver_info");
    QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("no driver found"));
    QCOMPARE(dialog.VersionLabel()->text(), QStringLiteral("N/A"));
    QCOMPARE(dialog.ToggleButton()->text(), QStringLiteral("Start"));
    QVERIFY(!dialog.ToggleButton()->isEnabled());
  }

  // A running driver that does not fail: the port path "\Device\Serial0" is shown as "Serial0",
  // and each click toggles between Stop and Start.
  void pcscDialogStopsAndStartsTheDriver() {
    CPCSCDriverInfo dialog(std::make_unique<FakeDriver>(true, false));
    QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("running on Serial0"));
    QCOMPARE(dialog.VersionLabel()->text(), QStringLiteral("1.2.0"));
    QCOMPARE(dialog.ToggleButton()->text(), QStringLiteral("Stop"));
    QVERIFY(dialog.ToggleButton()->isEnabled());
    dialog.ToggleButton()->click();
    QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("halted"));
    QCOMPARE(dialog.ToggleButton()->text(), QStringLiteral("Start"));
    dialog.ToggleButton()->click();
    QCOMPARE(dialog.StatusLabel()->text(), QStringLiteral("running on Serial0"));
  }

  // The expected text takes its version from QUILLON_TEST_VERSION, so the check follows the
  // build's version string.
  void aboutBoxText() {
    CAboutDlg dialog;
    Shot(&dialog, "about");
    QCOMPARE(dialog.Text(), QStringLiteral(" Quillon Version %1\n\n Copyright (C) 2026 The Quillon developers\n "
                                           "The Quillon Project\n\n Reader DLL Version 3.0.0 used.")
                                .arg(QStringLiteral(QUILLON_TEST_VERSION)));
  }

  // Hex digits are made upper case and anything else is dropped. The caret stays where it was, so
  // a later valid key is inserted at that point.
  void hexFieldsKeepOnlyHexDigits() {
    CHexEdit edit;
    edit.show();
    QTest::keyClicks(&edit, QStringLiteral("1a"));
    QCOMPARE(edit.text(), QStringLiteral("1A"));
    QTest::keyClicks(&edit, QStringLiteral("g"));
    QCOMPARE(edit.text(), QStringLiteral("1A"));
    QCOMPARE(edit.cursorPosition(), 2);
    edit.setCursorPosition(1);
    QTest::keyClicks(&edit, QStringLiteral("z"));  // dropped: the caret stays between 1 and A
    QCOMPARE(edit.text(), QStringLiteral("1A"));
    QCOMPARE(edit.cursorPosition(), 1);
    QTest::keyClicks(&edit, QStringLiteral("f"));
    QCOMPARE(edit.text(), QStringLiteral("1FA"));
    QCOMPARE(edit.cursorPosition(), 2);

    // In "0x7e" only the x is dropped, which leaves "07E".
    CHexComboBox combo;
    combo.show();
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("0x7e"));
    QCOMPARE(combo.currentText(), QStringLiteral("07E"));
  }

  // The check covers every text the signals carried, not only the final one. A single emission of
  // "1G" would fail it even though the end text is right.
  void hexFieldsReportOnlyTheFilteredText() {
    // Pages read the value from the change signals: a dropped character must never reach them.
    const QRegularExpression hexOnly(QStringLiteral("^[0-9A-F]*$"));
    CHexEdit edit;
    edit.show();
    QStringList changed;
    QStringList edited;
    connect(&edit, &QLineEdit::textChanged, [&](const QString& text) { changed << text; });
    connect(&edit, &QLineEdit::textEdited, [&](const QString& text) { edited << text; });
    QTest::keyClicks(&edit, QStringLiteral("1g"));
    QCOMPARE(edit.text(), QStringLiteral("1"));
    QVERIFY(!changed.isEmpty() && !edited.isEmpty());
    QCOMPARE(changed.last(), edit.text());
    for (const QString& text : changed + edited) QVERIFY2(hexOnly.match(text).hasMatch(), qPrintable(text));

    CHexComboBox combo;
    combo.show();
    QStringList comboTexts;
    connect(&combo, &QComboBox::editTextChanged, [&](const QString& text) { comboTexts << text; });
    connect(&combo, &QComboBox::currentTextChanged, [&](const QString& text) { comboTexts << text; });
    // "a-" leaves "A": the minus sign never appears in editTextChanged or currentTextChanged.
    QTest::keyClicks(combo.lineEdit(), QStringLiteral("a-"));
    QCOMPARE(combo.currentText(), QStringLiteral("A"));
    QVERIFY(!comboTexts.isEmpty());
    for (const QString& text : comboTexts) QVERIFY2(hexOnly.match(text).hasMatch(), qPrintable(text));
  }
};

QTEST_MAIN(ShellDialogTest)
#include "shell_dialog_test.moc"
