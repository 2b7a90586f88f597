// The register page and the edit-register window in the running shell, offscreen, against the
// simulated readers over a pty.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "widgets/hex_edit.h"
#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "app/settings_format.h"
#include "common/file_io.h"
#include "link/reader_link.h"
#include "registers/edit_register.h"
#include "registers/register_commands.h"
#include "registers/view_register.h"
#include "shell_test_support.h"
#include "sim/simulator.h"

namespace {

using Command = CMainFrame::Command;

using shell_test::Shot;

// Frames of one command in the bytes the reader received, in order.
std::vector<std::string> AsciiWrites(const std::string& received, const std::string& letters) {
  std::vector<std::string> writes;
  for (size_t at = received.find(letters); at != std::string::npos; at = received.find(letters, at + 1)) {
    writes.push_back(received.substr(at + letters.size(), 4));
  }
  return writes;
}

}  // namespace

// QtTest runs each private slot below as one test. init and cleanup wrap every slot, so each slot
// starts from a freshly started shell and no open reader.
class RegisterPageTest : public QObject, public shell_test::ShellFixture {
  Q_OBJECT

 private:
  CViewRegister* Page() const { return View()->RegisterPage(); }
  // The cast gives the tests the editor's own accessors. It yields null if the view's window is of
  // another type.
  CEditRegister* Editor() const { return dynamic_cast<CEditRegister*>(View()->EditRegisterWindow()); }
  QAction* Act(Command c) const { return Frame()->Action(c); }
  // Reads what the simulator stores for station 01h. After an open, the page shows Station ID 01.
  uint8_t Eeprom(uint8_t address) const { return sim_->Register(0x01, address); }

  // Starts a simulated reader on com1 and opens it with fixed settings.
  void Open(sim::Family family, bool binary = false, int baud = 9600) {
    sim::SimConfig config;
    config.family = family;
    config.binary = binary;
    config.baudRate = baud;
    // The same rate goes to the simulated reader and to the opening. A mismatch would garble the
    // bytes in both directions, so the reader would not be found.
    OpenReader(config, baud);
  }

  // Gives a control the keyboard focus as a click would.
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::MouseFocusReason);
    // Focus-in is delivered while events are processed. The page reacts to it by attaching the
    // edit-register window and updating Set Register Now, and later checks rely on that.
    QCoreApplication::processEvents();
    // On failure, QVERIFY returns only from this helper. QtTest has already recorded the failure,
    // but the calling slot runs on.
    QVERIFY(widget->hasFocus());
  }

  // Reports the enabled state of every slot on the register tab that is currently shown, in slot
  // order, so it can be compared with the rows of the data table.
  std::vector<bool> EnabledFields() const {
    std::vector<bool> enabled;
    for (int slot = 0; slot < kRegisterSlots; ++slot) enabled.push_back(Page()->RegisterField(slot)->isEnabled());
    return enabled;
  }

 private slots:
  void initTestCase() {
    // Short probe and port timeouts keep opening and closing the simulated reader quick in every
    // test.
    SetProbeAnswerTimeout(60);
    SetPortTimeout(nullptr, 100);
  }

  void init() { StartShell(); }
  void cleanup() { StopShell(); }

  void closedPageIsClearedAndDisabled() {
    for (int slot = 0; slot < kRegisterSlots; ++slot) {
      QVERIFY(!Page()->RegisterField(slot)->isEnabled());
      QCOMPARE(Page()->RegisterLabel(slot)->text(), QStringLiteral("Register"));
    }
    QCOMPARE(Page()->FlagBox(7)->text(), QStringLiteral("Bit 8"));
    QVERIFY(!Page()->AsciiButton()->isEnabled());
    QVERIFY(Page()->AsciiButton()->isChecked());
    // A maximum of 0 leaves only step 0, which the label shows as 9600.
    QCOMPARE(Page()->BaudSlider()->maximum(), 0);
    QCOMPARE(Page()->BaudLabel()->text(), QStringLiteral("9600 Baud"));
    QVERIFY(!Editor()->HexField()->isEnabled());
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Register"));
    QCOMPARE(Editor()->Description()->text(), QStringLiteral("Description"));
  }

  // One row per family. It holds the highest baud step, the enabled slots on the Reg. 1 and Reg. 2
  // tabs, which of the three protocol tabs are usable, whether the operation-mode field is
  // enabled, and the card types listed. For example, Sorrel 0.14 has two register slots, one
  // protocol tab and no card types.
  void openingEnablesTheFamilysControls_data() {
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("highestBaud");
    QTest::addColumn<std::vector<bool>>("reg1");
    QTest::addColumn<std::vector<bool>>("reg2");
    QTest::addColumn<std::vector<bool>>("flagTabs");
    QTest::addColumn<bool>("operationMode");
    QTest::addColumn<QStringList>("cardTypes");
    const std::vector<bool> none(8, false);
    QTest::newRow("Sorrel 0.14") << 1 << 3 << std::vector<bool>{true, true, false, false, false, false, false, false}
                                 << none << std::vector<bool>{true, false, false} << false << QStringList{};
    QTest::newRow("Gimlet 2") << 7 << 6 << std::vector<bool>(8, true)
                              << std::vector<bool>{true, true, true, true, true, true, false, false}
                              << std::vector<bool>{true, true, false} << true
                              << QStringList{"ISO14443A", "ISO14443B", "SR176"};
  }

  void openingEnablesTheFamilysControls() {
    QFETCH(int, family);
    // The family column holds the code that the session reports after the probe. Code 1 opens a
    // Sorrel 0.14, and any other code opens a Gimlet 2 (code 7).
    Open(family == 1 ? sim::Family::Sorrel014 : sim::Family::Gimlet2);
    QCOMPARE(app_->session.ReaderFamily(), family);
    QFETCH(int, highestBaud);
    QFETCH(std::vector<bool>, reg1);
    QFETCH(std::vector<bool>, reg2);
    QFETCH(std::vector<bool>, flagTabs);
    QFETCH(bool, operationMode);
    QFETCH(QStringList, cardTypes);

    QCOMPARE(EnabledFields(), reg1);
    QCOMPARE(Page()->RegisterLabel(0)->text(), QStringLiteral("Station ID"));
    QCOMPARE(Page()->RegisterField(0)->text(), QStringLiteral("01"));
    QCOMPARE(Page()->RegisterLabel(1)->text(), QStringLiteral("Baud Rate"));
    QCOMPARE(Page()->RegisterField(1)->text(), QStringLiteral("00"));
    // A disabled slot shows no value, so slot 7 is empty exactly when the family lacks it.
    QCOMPARE(Page()->RegisterField(7)->text().isEmpty(), !reg1[7]);
    QCOMPARE(Page()->BaudSlider()->maximum(), highestBaud);
    QVERIFY(Page()->AsciiButton()->isEnabled() && Page()->AsciiButton()->isChecked());
    QCOMPARE(Page()->OperationModeField()->isEnabled(), operationMode);
    QStringList shown;
    for (int i = 0; i < Page()->CardTypeList()->count(); ++i) shown << Page()->CardTypeList()->item(i)->text();
    QCOMPARE(shown, cardTypes);
    // The page shows what the reader holds.
    QCOMPARE(Page()->Values(), ReadAllRegisters(app_->Device(), app_->session.AsciiMode(), family));
    // Nothing has been edited yet, so Apply stays off, while the defaults and saving are offered.
    QVERIFY(!Act(Command::ApplySettings)->isEnabled());
    QVERIFY(Act(Command::FactoryDefaults)->isEnabled());
    QVERIFY(Act(Command::FileSave)->isEnabled());
    QVERIFY(!Frame()->PortSelector()->isEnabled());
    // The edit-register window is attached to the first register.
    QCOMPARE(Editor()->RegisterLabel()->text(), family == 1 ? QStringLiteral("Station ID (04h)") : QStringLiteral("Station ID (0Ah)"));
    QVERIFY(Editor()->Description()->text().endsWith(QStringLiteral("to response to the command. Default value is 01h.")));

    // On each protocol tab, the first bit box and the hex flag field are enabled together as
    // flagTabs says. Every box text must match ProtocolBitName for that family, tab and bit.
    for (int tab = 0; tab < 3; ++tab) {
      Page()->FlagTabs()->setCurrentIndex(tab);
      QCOMPARE(Page()->FlagBox(0)->isEnabled(), flagTabs[static_cast<size_t>(tab)]);
      QCOMPARE(Page()->FlagField()->isEnabled(), flagTabs[static_cast<size_t>(tab)]);
      for (int bit = 0; bit < 8; ++bit) {
        QCOMPARE(Page()->FlagBox(bit)->text().toStdString(), ProtocolBitName(family, tab, bit));
      }
    }
    // Back to the first protocol tab before the family-specific names and the picture are checked.
    Page()->FlagTabs()->setCurrentIndex(0);
    if (family == 1) {
      QCOMPARE(Page()->FlagBox(4)->text(), QStringLiteral("Multitag"));
      QCOMPARE(Page()->FlagBox(5)->text(), QStringLiteral("Bit 6"));
    }
    Shot(Page(), family == 1 ? "register_page_family1" : "register_page_family7_open");
    Page()->RegisterTabs()->setCurrentIndex(1);
    QCOMPARE(EnabledFields(), reg2);
    Page()->RegisterTabs()->setCurrentIndex(2);
    // Neither family has a register on the Reg. 3 tab.
    QCOMPARE(EnabledFields(), std::vector<bool>(8, false));
    QVERIFY(!Act(Command::ApplySettings)->isEnabled());

    // Closing clears the page again.
    Act(Command::OpenClose)->trigger();
    // The same command that opened the reader closes it.
    QVERIFY(!app_->session.IsOpen());
    QVERIFY(!Page()->RegisterField(0)->isEnabled());
    QVERIFY(Page()->RegisterField(0)->text().isEmpty());
    QCOMPARE(Page()->CardTypeList()->count(), 0);
    QVERIFY(!Editor()->HexField()->isEnabled());
    QVERIFY(Frame()->PortSelector()->isEnabled());
  }

  // The second register tab and the second protocol tab are left selected on a Gimlet 2. The page
  // then has to fall back when a reader that lacks them is opened.
  void tabsTheNextReaderLacksAreLeft() {
    Open(sim::Family::Gimlet2);
    Page()->RegisterTabs()->setCurrentIndex(1);
    Page()->FlagTabs()->setCurrentIndex(1);
    QVERIFY(!View()->VersionText()->text().isEmpty());
    Act(Command::OpenClose)->trigger();
    // A closed reader leaves no texts of its own behind.
    QVERIFY(View()->VersionText()->text().isEmpty());
    QVERIFY(View()->SerialText()->text().isEmpty());
    // The first simulated reader is dropped before the next one is started on the same port.
    sim_.reset();
    // Sorrel 0.14 has no second register group and no second protocol register.
    Open(sim::Family::Sorrel014);
    QCOMPARE(Page()->RegisterTabs()->currentIndex(), 0);
    QVERIFY(!Page()->RegisterTabs()->isTabEnabled(1));
    QCOMPARE(Page()->FlagTabs()->currentIndex(), 0);
    QVERIFY(Page()->RegisterField(0)->isEnabled());
    QVERIFY(Page()->FlagBox(0)->isEnabled());
  }

  void factoryDefaultsThenApplyWritesInGroupOrder() {
    Open(sim::Family::Gimlet20);
    QCOMPARE(app_->session.ReaderFamily(), 4);
    // A value away from its default, so that the defaults are a change.
    WriteRegister(app_->Device(), true, 0x11, 0x07);
    // The page rereads the reader so that it holds the written 07. The defaults then differ from
    // what is shown, and Apply gets enabled.
    Page()->ReadAllRegisters();
    // Only the bytes that Apply sends are compared below.
    sim_->ClearReceived();
    Act(Command::FactoryDefaults)->trigger();
    QCOMPARE(Page()->RegisterField(4)->text(), QStringLiteral("03"));  // "TMR high"
    QCOMPARE(Page()->FlagField()->text(), QStringLiteral("41"));
    QVERIFY(sim_->ReceivedBytes().empty());  // nothing is sent before Apply
    QVERIFY(Act(Command::ApplySettings)->isEnabled());

    Act(Command::ApplySettings)->trigger();
    std::vector<std::string> expected;
    // The expected writes follow the order of FactoryDefaultRegisters for family 4. A pair of
    // address 11h and value 03h becomes "1103".
    for (auto [address, value] : FactoryDefaultRegisters(4)) expected.push_back(QString::asprintf("%02X%02X", address, value).toStdString());
    // "wp" starts each ASCII register write, so this compares every write in the order it was
    // sent.
    QCOMPARE(AsciiWrites(sim_->ReceivedBytes(), "wp"), expected);
    QCOMPARE(Eeprom(0x11), uint8_t{0x03});
    QVERIFY(app_->session.IsOpen());  // reset and reopened
    QCOMPARE(app_->session.ReaderFamily(), 4);
    QVERIFY(!Act(Command::ApplySettings)->isEnabled());
    // With everything written and the reader reopened, nothing is left pending.
    QCOMPARE(Page()->ApplyPending, uint8_t{0});
  }

  void applyingBaudRateAndProtocolReopensAtThem() {
    Open(sim::Family::Gimlet2);
    // 230400 asks first; No leaves the reader as it is.
    Page()->BaudSlider()->setValue(5);
    QCOMPARE(Page()->BaudLabel()->text(), QStringLiteral("230400 Baud"));
    QCOMPARE(Page()->RegisterField(1)->text(), QStringLiteral("05"));
    QVERIFY(Act(Command::ApplySettings)->isEnabled());
    answer_ = QMessageBox::No;
    Act(Command::ApplySettings)->trigger();
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].title, QStringLiteral("High Baud Rates for USB reader devices"));
    QCOMPARE(messages_[0].defaultButton, QMessageBox::No);
    // Register 0Ch keeps its code 00 (9600) because No stops the apply before anything is written.
    QCOMPARE(Eeprom(0x0C), uint8_t{0x00});

    // 115200 and binary: no question, and the reader is found at the new settings.
    messages_.clear();
    // Step 4 is 115200, which does not trigger the question.
    Page()->BaudSlider()->setValue(4);
    QTest::mouseClick(Page()->BinaryButton(), Qt::LeftButton);
    QVERIFY(Page()->BinaryButton()->isChecked());
    // Binary mode sets bit 1 of the protocol register: 41h with 02h added gives 43h.
    QCOMPARE(Page()->FlagField()->text(), QStringLiteral("43"));
    Act(Command::ApplySettings)->trigger();
    QVERIFY(messages_.empty());
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(app_->session.BaudRate(), 115200);
    // The session follows the applied speed and protocol, so the reopen used both.
    QVERIFY(!app_->session.AsciiMode());
    QCOMPARE(Page()->BaudLabel()->text(), QStringLiteral("115200 Baud"));
    QVERIFY(Page()->BinaryButton()->isChecked());

    // 230400 confirmed.
    Page()->BaudSlider()->setValue(5);
    answer_ = QMessageBox::Yes;
    Act(Command::ApplySettings)->trigger();
    QCOMPARE(messages_.size(), size_t{1});
    QVERIFY(app_->session.IsOpen());
    QCOMPARE(app_->session.BaudRate(), 230400);
  }

  void sliderStopsAtTheFamilysHighestRate() {
    Open(sim::Family::Tamsin1);
    QCOMPARE(app_->session.ReaderFamily(), 5);
    // Asking for step 6 on a family whose highest step is 4 leaves the slider at 4.
    Page()->BaudSlider()->setValue(6);
    QCOMPARE(Page()->BaudSlider()->value(), 4);
    QCOMPARE(Page()->BaudLabel()->text(), QStringLiteral("115200 Baud"));
    // A stored code above the highest shows as 9600.
    Focus(Page()->RegisterField(1));
    // Code 06 typed into Baud Rate lies above this family's highest step, so the slider falls back
    // to step 0.
    Page()->RegisterField(1)->setText(QStringLiteral("06"));
    QCOMPARE(Page()->BaudSlider()->value(), 0);
    QCOMPARE(Page()->BaudLabel()->text(), QStringLiteral("9600 Baud"));
  }

  void setRegisterNowFollowsImmediateNumbers() {
    Open(sim::Family::Corvid1);
    QCOMPARE(app_->session.ReaderFamily(), 6);
    // Set Register Now is enabled only when the focused control has an immediate number.
    Focus(Page()->RegisterField(0));  // "Station ID": no immediate number
    QVERIFY(!Act(Command::SetRegisterNow)->isEnabled());
    Focus(Page()->RegisterField(2));  // "Timeout Value": number 0
    QVERIFY(Act(Command::SetRegisterNow)->isEnabled());
    Page()->RegisterField(2)->setText(QStringLiteral("0C"));
    sim_->ClearReceived();
    Act(Command::SetRegisterNow)->trigger();
    // The frame is "og", then the immediate number 00, then the field's value 0C.
    QVERIFY(sim_->ReceivedBytes().find("og000C") != std::string::npos);
    QVERIFY(sim_->ReceivedBytes().find("wp") == std::string::npos);  // the EEPROM is not written
    QVERIFY(Act(Command::ApplySettings)->isEnabled());  // the edit itself is still to apply

    // "Rst. Recov. Time Mult." (Prot. 2 bits 4 and 5) sends the two-bit field.
    Page()->FlagTabs()->setCurrentIndex(1);
    QCheckBox* box = Page()->FlagBox(5);
    Focus(box);
    // The click lands near the left edge, on the check indicator of the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(box->isChecked());
    // Checking bit 5 gives 20h. The two-bit field in bits 4 and 5 therefore holds 2, and with
    // immediate number 8 it is sent as "of0802".
    QCOMPARE(Page()->FlagField()->text(), QStringLiteral("20"));
    QVERIFY(Act(Command::SetRegisterNow)->isEnabled());
    sim_->ClearReceived();
    Act(Command::SetRegisterNow)->trigger();
    QVERIFY(sim_->ReceivedBytes().find("of0802") != std::string::npos);
    Shot(Page(), "register_page_family6_prot2");
    Focus(Page()->FlagBox(1));  // "Dis. Startup Message": none
    QVERIFY(!Act(Command::SetRegisterNow)->isEnabled());
    Page()->FlagTabs()->setCurrentIndex(2);
    Shot(Frame(), "register_page_family6_prot3");
    Shot(Page(), "register_page_family6");
  }

  void setRegisterNowDisabledWithoutImmediateNumbers() {
    Open(sim::Family::Tamsin1);
    for (int group = 0; group < 2; ++group) {
      Page()->RegisterTabs()->setCurrentIndex(group);
      for (int slot = 0; slot < kRegisterSlots; ++slot) {
        // Disabled fields cannot take focus, so Focus would fail on them.
        if (!Page()->RegisterField(slot)->isEnabled()) continue;
        Focus(Page()->RegisterField(slot));
        QVERIFY(!Act(Command::SetRegisterNow)->isEnabled());
      }
    }
    Focus(Page()->FlagBox(4));
    QVERIFY(!Act(Command::SetRegisterNow)->isEnabled());
    Page()->RegisterTabs()->setCurrentIndex(0);
    Shot(Page(), "register_page_family5");
  }

  void typingAndLeavingPadsTheField() {
    Open(sim::Family::Gimlet2);
    QLineEdit* field = Page()->RegisterField(3);
    Focus(field);
    field->selectAll();
    // Typing over the selection replaces the whole text.
    QTest::keyClicks(field, QStringLiteral("5"));
    QCOMPARE(field->text(), QStringLiteral("5"));
    // The value is taken at once from the unpadded text and also reaches the edit-register window,
    // which is attached to the focused field.
    QCOMPARE(Page()->Values().registers[0][3], uint8_t{0x05});
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("5"));
    Focus(Page()->RegisterField(4));
    // Leaving the field pads it to two digits.
    QCOMPARE(field->text(), QStringLiteral("05"));
    // Emptying a field while typing leaves it empty (value 0) until it is left.
    QLineEdit* other = Page()->RegisterField(4);
    other->selectAll();
    QTest::keyClick(other, Qt::Key_Delete);
    QVERIFY2(other->text().isEmpty(), qPrintable(other->text()));
    QCOMPARE(Page()->Values().registers[0][4], uint8_t{0x00});
    QTest::keyClicks(other, QStringLiteral("1b"));
    // Lowercase hex is shown in upper case.
    QCOMPARE(other->text(), QStringLiteral("1B"));
    QCOMPARE(Page()->Values().registers[0][4], uint8_t{0x1B});
    QVERIFY(Act(Command::ApplySettings)->isEnabled());
    // Another page shown and this one again: Apply follows the pending changes.
    View()->Sheet()->setCurrentIndex(CMarlinView::TabOperations);
    View()->Sheet()->setCurrentIndex(CMarlinView::TabRegister);
    // Showing another page and then this one keeps the pending-change count, and with it Apply.
    QCOMPARE(Page()->ApplyPending, uint8_t{1});
    QVERIFY(Act(Command::ApplySettings)->isEnabled());
    // The card-type list writes the operation-mode register.
    Page()->CardTypeList()->item(1)->setSelected(false);
    // The list edits the operation-mode register bit by bit. Here the result FDh has only bit 1
    // clear.
    QCOMPARE(Page()->OperationModeField()->text(), QStringLiteral("FD"));
    Shot(Page(), "register_page_family7");
  }

  void cardTypeListOfFamily2IsASingleChoiceInProt1() {
    Open(sim::Family::Sorrel015);
    QCOMPARE(app_->session.ReaderFamily(), 2);
    QListWidget* list = Page()->CardTypeList();
    // On Sorrel 0.15 the list has three entries and the operation-mode field stays disabled. The
    // choice lives in protocol register 1 instead.
    QCOMPARE(list->count(), 3);
    QVERIFY(!Page()->OperationModeField()->isEnabled());
    QVERIFY(list->item(1)->isSelected());  // "ISO14443A": bits 5 and 6 clear
    const QRect row = list->visualItemRect(list->item(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    // Choosing the third entry gives 21h, which has bit 5 set and bit 6 clear.
    QCOMPARE(Page()->Values().protocol[0], uint8_t{0x21});
    QCOMPARE(Page()->FlagField()->text(), QStringLiteral("21"));
    QVERIFY(list->item(2)->isSelected());
    QVERIFY(!list->item(1)->isSelected());
    QVERIFY(Act(Command::ApplySettings)->isEnabled());
    // Clicking the chosen entry again keeps it chosen.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QVERIFY(list->item(2)->isSelected());
    QCOMPARE(Page()->Values().protocol[0], uint8_t{0x21});
  }

  void editRegisterWindowReachesThePage() {
    Open(sim::Family::Gimlet20);
    Act(Command::EditRegister)->trigger();  // Window > Edit Register
    QVERIFY(Editor()->isVisible());
    // Keyboard focus can move only within the active window. The main frame is activated again
    // after the editor is shown so that the page fields can take focus.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    Focus(Page()->RegisterField(2));  // "Timeout Value"
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Timeout Value (0Fh)"));
    QVERIFY(Editor()->Description()->text().endsWith(QStringLiteral(" Default value is 0Ah.")));
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("0A"));
    // The editor shows the same value in hex and in decimal: 0Ah is 10.
    QCOMPARE(Editor()->DecimalField()->text(), QStringLiteral("10"));

    // The field ignores the key, so its text stays 0A until the selection is replaced.
    QTest::keyClicks(Editor()->HexField(), QStringLiteral("x"));  // not a hex digit: dropped
    Editor()->HexField()->selectAll();
    QTest::keyClicks(Editor()->HexField(), QStringLiteral("3a"));
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("3A"));
    // 3Ah is 58, and the edit reaches the page field and its stored value straight away.
    QCOMPARE(Editor()->DecimalField()->text(), QStringLiteral("58"));
    QCOMPARE(Page()->RegisterField(2)->text(), QStringLiteral("3A"));
    QCOMPARE(Page()->Values().registers[0][2], uint8_t{0x3A});
    QVERIFY(Act(Command::ApplySettings)->isEnabled());

    Editor()->DecimalField()->selectAll();
    QTest::keyClicks(Editor()->DecimalField(), QStringLiteral("300"));
    // Each keystroke is applied as it comes. Once the text reaches 300 it is clamped to 255.
    QCOMPARE(Editor()->DecimalField()->text(), QStringLiteral("255"));
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("FF"));
    QCOMPARE(Page()->RegisterField(2)->text(), QStringLiteral("FF"));
    // FFh is the top of the plain range, so stepping up keeps it.
    Editor()->Spin()->stepBy(1);
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("FF"));
    Editor()->Spin()->stepBy(-1);
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("FE"));
    // Slider position 17 is 11h.
    Editor()->Slider()->setValue(17);
    QCOMPARE(Page()->RegisterField(2)->text(), QStringLiteral("11"));
    QCOMPARE(Editor()->DecimalField()->text(), QStringLiteral("17"));
    // The Default button restores the register's default, 0Ah, which is the value the description
    // names.
    QTest::mouseClick(Editor()->DefaultButton(), Qt::LeftButton);
    QCOMPARE(Page()->RegisterField(2)->text(), QStringLiteral("0A"));
    QCOMPARE(Page()->Values().registers[0][2], uint8_t{0x0A});

    // Switching to "Reg. 2" keeps the slot, or takes the nearest enabled one below it.
    Page()->RegisterTabs()->setCurrentIndex(1);
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Sel. Time ISO14443B (18h)"));
    Page()->RegisterTabs()->setCurrentIndex(0);
    // Slot 7 is focused on Reg. 1 before switching, so the switch starts from the last slot.
    Focus(Page()->RegisterField(7));
    Page()->RegisterTabs()->setCurrentIndex(1);
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Sel. Time SR176 (19h)"));
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("10"));
    // "Reg. 3" has no register: the window edits nothing rather than a field of an empty slot.
    Page()->RegisterTabs()->setCurrentIndex(2);
    // No field is attached at all, so nothing can be written through the window.
    QVERIFY(Editor()->Target() == nullptr);
    QVERIFY(!Editor()->HexField()->isEnabled());
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Register"));
    Page()->RegisterTabs()->setCurrentIndex(0);
    QCOMPARE(Editor()->RegisterLabel()->text(), QStringLiteral("Station ID (0Ah)"));
    QVERIFY(Editor()->HexField()->isEnabled());
    Shot(Editor(), "edit_register");
    // The same command hides the window again.
    Act(Command::EditRegister)->trigger();
    QVERIFY(!Editor()->isVisible());
  }

  void modulationRegisterUsesItsTable() {
    // Corvid 1 is opened in binary at 57600 baud; the register tabs behave the same as in ASCII.
    Open(sim::Family::Corvid1, true, 57600);
    Page()->RegisterTabs()->setCurrentIndex(1);
    Focus(Page()->RegisterField(5));  // "Modulation", 1Dh
    QCOMPARE(Editor()->SpecialAddress(), 0x1D);
    // Modulation uses a table of 60 steps instead of 256 values.
    QCOMPARE(Editor()->Slider()->maximum(), 59);
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("05"));
    Editor()->HexField()->selectAll();
    QTest::keyClicks(Editor()->HexField(), QStringLiteral("40"));
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("3F"));
    QCOMPARE(Page()->RegisterField(5)->text(), QStringLiteral("3F"));
    Editor()->Spin()->stepBy(1);
    // In this table a higher step holds a lower code: stepping up from 3Fh gives 3Eh.
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("3E"));
    Editor()->Spin()->stepBy(-1);
    Editor()->Spin()->stepBy(-1);
    // Stepping down twice from 3Eh stops at 3Fh, so 3Fh is the table's first step.
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("3F"));
    Editor()->Slider()->setValue(59);
    // The last step, 59, holds 01h.
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("01"));
    QCOMPARE(Page()->Values().registers[1][5], uint8_t{0x01});
    // Any other register keeps the plain range.
    Focus(Page()->RegisterField(6));
    // Leaving Modulation restores the 0 to 255 range.
    QCOMPARE(Editor()->Slider()->maximum(), 255);
    Shot(Editor(), "edit_register_modulation");
    Shot(Page(), "register_page_family6_reg2");
  }

  // The slider and spin control start from the attached register's value even when the hex
  // field already shows the same text (after an open, or coming from a register of equal value).
  void editRegisterPositionFollowsTheAttachedValue() {
    Open(sim::Family::Corvid1);
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("01"));  // "Station ID" after the open
    QCOMPARE(Editor()->Slider()->value(), 1);
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    Page()->RegisterTabs()->setCurrentIndex(1);
    // setText does not pass through the focus-in handling, so the value is in place before the
    // field is focused.
    Page()->RegisterField(0)->setText(QStringLiteral("05"));  // "AFI" takes Modulation's value
    Focus(Page()->RegisterField(0));
    QCOMPARE(Editor()->Slider()->value(), 5);
    Focus(Page()->RegisterField(5));  // "Modulation" 05h: step 52 of the table
    QCOMPARE(Editor()->HexField()->text(), QStringLiteral("05"));
    // The same text, 05, sits at step 52 in the Modulation table. The slider has to be set from
    // the value itself and not only when the hex text changes.
    QCOMPARE(Editor()->Slider()->value(), 52);
    Editor()->Spin()->stepBy(1);
    // One step up in the table lowers the code from 05h to 04h.
    QCOMPARE(Page()->RegisterField(5)->text(), QStringLiteral("04"));
    Page()->RegisterField(0)->setText(QStringLiteral("04"));
    Focus(Page()->RegisterField(0));  // back to the plain range at the same text
    QCOMPARE(Editor()->Slider()->value(), 4);
    Editor()->Spin()->stepBy(1);
    // In the plain range, one step up from 04h gives 05h.
    QCOMPARE(Page()->RegisterField(0)->text(), QStringLiteral("05"));
  }

  void registerSectionRoundTrip() {
    Open(sim::Family::Sorrel014);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.cfg"));
    const std::string text = "[Register]\r\nRegister_0_0 = 07\r\nregister_2_0 = 12\r\nProtocol_0 = 1F\r\n\r\n";
    QVERIFY(WriteFileAtomically(path.toStdString(), text));
    QVERIFY(View()->LoadSettings(path));
    QCOMPARE(Page()->RegisterField(0)->text(), QStringLiteral("07"));
    QCOMPARE(Page()->FlagField()->text(), QStringLiteral("1F"));
    QVERIFY(Page()->BinaryButton()->isChecked());
    QVERIFY(Act(Command::ApplySettings)->isEnabled());  // loaded values are offered for applying
    // Register 04h keeps 01, since loading only fills the page and does not write to the reader.
    QCOMPARE(Eeprom(0x04), uint8_t{0x01});             // and not yet written
    QVERIFY(View()->SaveSettings(path));
    std::string saved;
    QVERIFY(ReadWholeFile(path.toStdString(), saved));
    const auto body = settings::FindSection(saved, "Register");
    QVERIFY(body.has_value());
    // rfind from position 0 checks a prefix. The saved section starts with Register_0_0 and also
    // writes slots that were not in the loaded file, such as Register_0_1 = 00.
    QVERIFY(saved.rfind("[Register]\r\nRegister_0_0 = 07\r\nRegister_0_1 = 00\r\n", 0) == 0);
    QVERIFY(saved.find("Register_2_0 = 12\r\n") != std::string::npos);
    RegisterValues reread;
    // Reading the saved section back must reproduce every value the page holds.
    QVERIFY(ReadRegisterSection(saved, reread));
    QCOMPARE(reread, Page()->Values());
  }
};

// shell_test::Run drives the QtTest run of this class with the program's arguments.
int main(int argc, char** argv) { return shell_test::Run<RegisterPageTest>(argc, argv); }

#include "register_page_test.moc"
