// The Std. Operations, Ticketing and ISO Commands pages in the running shell, offscreen, against
// the simulated reader over a pty.
#include <QAction>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "app/settings_format.h"
#include "common/file_io.h"
#include "link/reader_link.h"
#include "pages/view_iso_commands.h"
#include "pages/view_operations.h"
#include "pages/view_ticketing.h"
#include "registers/register_model.h"
#include "registers/view_register.h"
#include "shell_test_support.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/terminal_log_view.h"

namespace op = operations_page;
namespace tk = ticketing_page;
namespace iso = iso_commands_page;

using Command = CMainFrame::Command;
using shell_test::Shot;

// Drives the shell end to end and checks the three card pages through their buttons, fields and
// the simulated reader's memory. QtTest calls init and cleanup around each private slot, so every
// test starts with a fresh shell and no reader open unless it calls Open itself.
class CardPagesTest : public QObject, public shell_test::ShellFixture {
  Q_OBJECT

 private:
  QAction* Act(Command c) const { return Frame()->Action(c); }
  // Each of these accessors assumes the tab at that index holds a page of the named class;
  // dynamic_cast returns null otherwise, and the tests dereference the result directly.
  CViewOperations* Ops() const { return dynamic_cast<CViewOperations*>(View()->Page(CMarlinView::TabOperations)); }
  CViewTicketing* Tick() const { return dynamic_cast<CViewTicketing*>(View()->Page(CMarlinView::TabTicketing)); }
  CViewIsoCommands* Iso() const { return dynamic_cast<CViewIsoCommands*>(View()->Page(CMarlinView::TabIsoCommands)); }
  CDialogTerminal* Terminal() const { return dynamic_cast<CDialogTerminal*>(View()->TerminalWindow()); }
  // Re-reads the whole terminal log on every call, so QTRY loops built on it see new answers as
  // they arrive.
  QString Log() const { return Terminal()->LogView()->toPlainText(); }
  // Log lines that are exactly `text`. A test waits for an answer before it sends the next
  // command, as a user would: ASCII commands end when the line goes quiet.
  int LogLines(const QString& text) const { return static_cast<int>(Log().split(QLatin1Char('\n')).count(text)); }

  // Opens the fixture's simulated reader at 9600 baud; `binary` picks the binary protocol instead
  // of ASCII, which changes the bytes the pages send.
  void Open(sim::Family family, bool binary = false) {
    sim::SimConfig config;
    config.family = family;
    config.binary = binary;
    OpenReader(config, 9600);
  }
  // OpenClose toggles the session, so this is only meaningful while a reader is open; the check
  // confirms it ended closed.
  void Close() {
    Act(Command::OpenClose)->trigger();
    QVERIFY(!app_->session.IsOpen());
  }
  // Processing events after switching lets the page react to being shown before the test inspects
  // or types into its controls.
  void Show(int tab) {
    View()->Sheet()->setCurrentIndex(tab);
    QCoreApplication::processEvents();
  }
  // Types into a field and leaves it, as a user would.
  void Type(QWidget* control, const QString& text) {
    // A plain QLineEdit is used as is; for an editable combo box its inner line edit receives the
    // keys. Anything else fails the QVERIFY.
    QLineEdit* edit = qobject_cast<QLineEdit*>(control);
    if (auto* combo = qobject_cast<QComboBox*>(control)) edit = combo->lineEdit();
    QVERIFY(edit);
    // Focus first and select all, so the typed text replaces the old content instead of being
    // inserted into it.
    edit->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Leaving the field is what makes the page filter and tidy the text, which is why tests
    // compare after this, e.g. Sector "3" becomes "03".
    edit->clearFocus();
    QCoreApplication::processEvents();
  }
  // Keeps the low 8 bits of each int, to compare against the simulator's card block bytes.
  static std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> out;
    for (int b : list) out.push_back(static_cast<uint8_t>(b));
    return out;
  }

 private slots:
  // Runs once before all tests; shorter probe and port timeouts keep waits on the simulated reader
  // brief.
  void initTestCase() {
    SetProbeAnswerTimeout(60);
    SetPortTimeout(nullptr, 200);
  }

  void init() { StartShell(); }
  void cleanup() { StopShell(); }

  // Checks the state with no reader: every command button and the state box disabled, each page
  // showing its description's defaults, and the tooltips as set.
  void closedPagesAreDisabledAndShowTheirDefaults() {
    for (int c = 0; c < op::CommandCount; ++c) QVERIFY(!Ops()->Button(static_cast<op::Command>(c))->isEnabled());
    QVERIFY(!Ops()->StateBox()->isEnabled());
    for (int c = 0; c < tk::CommandCount; ++c) QVERIFY(!Tick()->Button(static_cast<tk::Command>(c))->isEnabled());
    for (int c = 0; c < iso::CommandCount; ++c) QVERIFY(!Iso()->Button(static_cast<iso::Command>(c))->isEnabled());
    QCOMPARE(Ops()->Fields().Texts(), cardpage::Defaults(op::kPage));
    QCOMPARE(Tick()->Fields().Texts(), cardpage::Defaults(tk::kPage));
    QCOMPARE(Iso()->Fields().Texts(), cardpage::Defaults(iso::kPage));
    QCOMPARE(Iso()->InstructionList()->currentText(), QStringLiteral("Append Record"));
    QCOMPARE(Ops()->Button(op::LockBlock)->toolTip(), QStringLiteral("Locks a block on a card permanently."));
    QVERIFY(Iso()->Button(iso::Deselect)->toolTip().isEmpty());
    // The value fields of the ticketing page are tidied only with a reader.
    Show(CMarlinView::TabTicketing);
    // ValueBlockData is a field that is tidied only with a reader, so "5" stays "5", while Sector,
    // which has no such condition, is padded to "03".
    Type(Tick()->Fields().Control(tk::ValueBlockData), "5");
    QCOMPARE(Tick()->Fields().Text(tk::ValueBlockData), std::string("5"));
    Type(Tick()->Fields().Control(tk::Sector), "3");
    QCOMPARE(Tick()->Fields().Text(tk::Sector), std::string("03"));
    for (int tab : {CMarlinView::TabOperations, CMarlinView::TabTicketing, CMarlinView::TabIsoCommands}) {
      Show(tab);
      // Takes one screenshot per page, named after the tab.
      Shot(View()->Page(tab), tab == CMarlinView::TabOperations ? "card_operations_closed"
                              : tab == CMarlinView::TabTicketing ? "card_ticketing_closed"
                                                                 : "card_iso_closed");
    }
  }

  // In ASCII mode on this family every Std. Operations button is enabled once the reader is open.
  void loginThenWriteAndReadABlock() {
    Open(sim::Family::Gimlet2);
    Show(CMarlinView::TabOperations);
    for (int c = 0; c < op::CommandCount; ++c) QVERIFY(Ops()->Button(static_cast<op::Command>(c))->isEnabled());
    QVERIFY(Ops()->StateBox()->isEnabled());
    Shot(Ops(), "card_operations_open");
    CCardFields& f = Ops()->Fields();
    // The Key field accepts hex digits only and upper-cases them.
    Type(f.Control(op::Key), "ffffffffffff");
    QCOMPARE(f.Text(op::Key), std::string("FFFFFFFFFFFF"));
    // The down-arrow key opens the list of preset keys rather than stepping to the next one.
    auto* keys = static_cast<QComboBox*>(f.Control(op::Key));
    keys->lineEdit()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(keys->lineEdit(), Qt::Key_Down);
    QTRY_VERIFY(keys->view()->isVisible());
    QCOMPARE(keys->currentText(), QStringLiteral("FFFFFFFFFFFF"));
    keys->hidePopup();
    // The popup took focus; the main window is activated again before clicking so the button click
    // is not swallowed by the closing list.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    Ops()->Button(op::Login)->click();
    QVERIFY(Received("s"));
    // The login line carries the page's fields as text after "l", ending with the typed key.
    QVERIFY(Received("l01AAFFFFFFFFFFFF"));
    // Waits for the reader's answer line before the next command, since ASCII answers end only
    // when the line goes quiet.
    QTRY_COMPARE(LogLines(QStringLiteral("L")), 1);
    Type(f.Control(op::Block), "4");
    QCOMPARE(f.Text(op::Block), std::string("04"));
    Type(f.Control(op::BlockData), "00112233445566778899AABBCCDDEEFF");
    Ops()->Button(op::WriteBlock)->click();
    QVERIFY(Received("wb0400112233445566778899AABBCCDDEEFF"));
    // Confirms the write reached the card itself, not just the log: sector 01, block 4 holds the
    // 16 bytes typed.
    QTRY_COMPARE(sim_->CardBlock(0x01, 4), Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                                  0xBB, 0xCC, 0xDD, 0xEE, 0xFF}));
    // Clearing first makes Received("rb04") match only the read command.
    sim_->ClearReceived();
    Ops()->Button(op::ReadBlock)->click();
    QVERIFY(Received("rb04"));
    // At least two matches because the data appears once in the logged write command and again in
    // the read answer.
    QTRY_VERIFY(Log().count(QStringLiteral("00112233445566778899AABBCCDDEEFF")) >= 2);

    // Data that does not fit a command is refused in the log and not sent.
    sim_->ClearReceived();
    // SetText bypasses the input filter and length limit; 600 characters exceed what one command
    // can carry, so the builder refuses them.
    f.SetText(op::BlockData, std::string(600, 'A'));
    Ops()->Button(op::WriteBlock)->click();
    QTRY_VERIFY(Log().contains(QStringLiteral("Data too long")));
    // Gives a late send time to show up before checking that nothing went out.
    QTest::qWait(100);
    QCOMPARE(sim_->ReceivedBytes(), std::string());
  }

  void lockAsksFirstAndNoSendsNothing() {
    Open(sim::Family::Gimlet2);
    Show(CMarlinView::TabOperations);
    CCardFields& f = Ops()->Fields();
    Type(f.Control(op::Key), "FFFFFFFFFFFF");
    Ops()->Button(op::Login)->click();
    QVERIFY(Received("l01AAFFFFFFFFFFFF"));
    QTRY_COMPARE(LogLines(QStringLiteral("L")), 1);
    Type(f.Control(op::Block), "05");
    sim_->ClearReceived();
    // The fixture's message box answers with answer_ and records each box shown in messages_.
    answer_ = QMessageBox::No;
    Ops()->Button(op::LockBlock)->click();
    QCOMPARE(messages_.size(), size_t{1});
    QCOMPARE(messages_[0].text, QStringLiteral("Do you really want to lock the block 05 permanently?"));
    QCOMPARE(messages_[0].icon, QMessageBox::Question);
    QCOMPARE(messages_[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(messages_[0].defaultButton, QMessageBox::No);
    // After No, nothing may reach the reader.
    QTest::qWait(150);
    QCOMPARE(sim_->ReceivedBytes(), std::string());

    answer_ = QMessageBox::Yes;
    Ops()->Button(op::LockBlock)->click();
    QCOMPARE(messages_.size(), size_t{2});
    // After Yes the lock command goes out with the tidied block number.
    QVERIFY(Received("k05"));
    QTRY_COMPARE(LogLines(QStringLiteral("05")), 1);
    // The locked block refuses a write.
    const std::vector<uint8_t> before = sim_->CardBlock(0x01, 5);
    // The locked block answers the write with "F" and its bytes stay as they were.
    Type(f.Control(op::BlockData), "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF");
    Ops()->Button(op::WriteBlock)->click();
    QVERIFY(Received("wb05FFFF"));
    QTRY_COMPARE(LogLines(QStringLiteral("F")), 1);
    QCOMPARE(sim_->CardBlock(0x01, 5), before);
  }

  void writeRegisterKeepsTheRegisterPageInStep() {
    // Uses binary mode, so register writes travel as counted bytes.
    Open(sim::Family::Gimlet2, true);
    Show(CMarlinView::TabOperations);
    const int slot = 5;
    // Address of slot 5 in bank 0 for this family; zero would mean the slot has no register and
    // the test would prove nothing.
    const uint8_t address = RegisterAddress(FamilyGimlet2, 0, slot);
    QVERIFY(address != 0);
    // XOR with 0x11 guarantees a value different from the current one, e.g. 0x20 becomes 0x31, so
    // a matching register proves the write happened.
    const uint8_t value = static_cast<uint8_t>(View()->RegisterPage()->Values().registers[0][slot] ^ 0x11);
    CCardFields& f = Ops()->Fields();
    // Two hex digits plus the terminating zero; %02X of a uint8_t never needs more.
    char text[3];
    std::snprintf(text, sizeof text, "%02X", address);
    Type(f.Control(op::Register), QString::fromLatin1(text));
    std::snprintf(text, sizeof text, "%02X", value);
    Type(f.Control(op::RegisterData), QString::fromLatin1(text));
    // Reset so that a nonzero value afterwards shows this write marked the register page.
    View()->RegisterPage()->ApplyPending = 0;
    Ops()->Button(op::WriteRegister)->click();
    // Plain QCOMPARE right after the click: the write and the register page's re-read finish
    // before click() returns.
    QCOMPARE(sim_->Register(0x01, address), value);
    // The register page read every register again and shows the new value.
    QCOMPARE(View()->RegisterPage()->Values().registers[0][slot], value);
    QVERIFY(View()->RegisterPage()->ApplyPending != 0);
    // After the write, Apply Settings is disabled, the terminal is back to polling in poll read
    // mode and the operations page has nothing pending.
    QVERIFY(!Act(Command::ApplySettings)->isEnabled());
    QVERIFY(Terminal()->IsPolling());
    QCOMPARE(GetReadMode(app_->session.Port()), uint8_t{ReadPoll});
    QVERIFY(Ops()->ApplyPending == 0);
  }

  void valueBlockIncrementedAndReadBack() {
    Open(sim::Family::Gimlet2, true);
    Show(CMarlinView::TabTicketing);
    for (int c = 0; c < tk::CommandCount; ++c) QVERIFY(Tick()->Button(static_cast<tk::Command>(c))->isEnabled());
    Shot(Tick(), "card_ticketing_open");
    CCardFields& f = Tick()->Fields();
    // The stored-key marker survives the Key filter unchanged.
    Type(f.Control(tk::Key), "<CR>");
    QCOMPARE(f.Text(tk::Key), std::string("<CR>"));
    Tick()->Button(tk::Login)->click();
    // In binary the marker becomes the single byte 0Dh; explicit lengths are needed because these
    // strings contain bytes, and later zero bytes, that a C string would cut.
    QVERIFY(Received(std::string("l\x01\xAA\x0D", 4)));
    Type(f.Control(tk::Block), "5");
    QCOMPARE(f.Text(tk::Block), std::string("05"));
    Type(f.Control(tk::ValueBlockData), "10");
    // The value field is tidied to eight digits now that a reader is open.
    QCOMPARE(f.Text(tk::ValueBlockData), std::string("00000010"));
    Tick()->Button(tk::Write)->click();
    // The value goes out as four bytes in the order typed, most significant first: 00 00 00 10.
    QVERIFY(Received(std::string("wv\x05\x00\x00\x00\x10", 7)));
    Type(f.Control(tk::Value), "5");
    Tick()->Button(tk::Increment)->click();
    QVERIFY(Received(std::string("+\x05\x00\x00\x00\x05", 6)));
    // Values are kept least significant byte first on the card.
    const auto value = [this] {
      const std::vector<uint8_t> block = sim_->CardBlock(0x01, 5);
      return std::vector<uint8_t>(block.begin(), block.begin() + 4);
    };
    // 10h plus 5 gives 15h, stored on the card as 15 00 00 00.
    QTRY_COMPARE(value(), Bytes({0x15, 0x00, 0x00, 0x00}));
    Tick()->Button(tk::Read)->click();
    QVERIFY(Received(std::string("rv\x05", 3)));
    // Accepts the answer shown either as spaced bytes or as one run of digits.
    QTRY_VERIFY(Log().contains(QStringLiteral("00 00 00 15")) || Log().contains(QStringLiteral("00000015")));
  }

  void isoButtonsFollowTheFamily() {
    // Set before opening to show that opening a Quern reader rewrites the Flags field to "02".
    Iso()->Fields().SetText(iso::Flags, "0A");
    Open(sim::Family::Quern);
    // Family 3 is the one the Deselect control's rule excludes.
    QCOMPARE(app_->session.ReaderFamily(), 3);
    Show(CMarlinView::TabIsoCommands);
    std::vector<bool> enabled;
    for (int c = 0; c < iso::CommandCount; ++c) enabled.push_back(Iso()->Button(static_cast<iso::Command>(c))->isEnabled());
    // Quern offers "use iso14443b" but Deselect stays off; only Inventory is offered.
    QCOMPARE(enabled, (std::vector<bool>{false, false, false, false, false, false, false, false, true, false}));
    QCOMPARE(Iso()->Fields().Text(iso::Flags), std::string("02"));
    Close();
    // Closing disables every ISO button again.
    for (int c = 0; c < iso::CommandCount; ++c) QVERIFY(!Iso()->Button(static_cast<iso::Command>(c))->isEnabled());

    Open(sim::Family::Gimlet2);
    QCOMPARE(app_->session.ReaderFamily(), 7);
    enabled.clear();
    for (int c = 0; c < iso::CommandCount; ++c) enabled.push_back(Iso()->Button(static_cast<iso::Command>(c))->isEnabled());
    // Gimlet2 enables every button except Inventory.
    QCOMPARE(enabled, (std::vector<bool>{true, true, true, true, true, true, true, true, false, true}));
    Shot(Iso(), "card_iso_open");
    sim_->ClearReceived();
    Iso()->Button(iso::ReqA)->click();
    QVERIFY(Received("t01E326"));
    QTRY_VERIFY(Log().contains(QStringLiteral("0400")));
    // The card is only ready: it answers neither DESELECT nor RATS ("N": no answer from the card).
    Iso()->Button(iso::Deselect)->click();
    QVERIFY(Received("t010FC2"));
    // Each "N" line is the card's lack of answer; counting them waits for each reply in turn.
    QTRY_COMPARE(LogLines(QStringLiteral("N")), 1);
    Iso()->Button(iso::Rats)->click();
    QVERIFY(Received("t020FE080"));
    QTRY_COMPARE(LogLines(QStringLiteral("N")), 2);

    // INS and the instruction list select each other.
    Type(Iso()->Fields().Control(iso::Ins), "a4");
    QCOMPARE(Iso()->Fields().Text(iso::Ins), std::string("a4"));
    QCOMPARE(Iso()->InstructionList()->currentText(), QStringLiteral("Select File"));
    // "5" is padded to "05", a code the list does not know.
    Type(Iso()->Fields().Control(iso::Ins), "5");
    QCOMPARE(Iso()->Fields().Text(iso::Ins), std::string("05"));
    QCOMPARE(Iso()->InstructionList()->currentText(), QStringLiteral("Unknown Command Code"));
    Iso()->InstructionList()->setCurrentIndex(16);
    // setCurrentIndex does not emit activated, so the test emits it by hand as a user's choice
    // would; entry 16 writes INS "20".
    emit Iso()->InstructionList()->activated(16);
    QCOMPARE(Iso()->Fields().Text(iso::Ins), std::string("20"));
    // Data is padded at the front to an even number of digits.
    Type(Iso()->Fields().Control(iso::Data), "123");
    QCOMPARE(Iso()->Fields().Text(iso::Data), std::string("0123"));
    // Send: "iso apdu" goes out as transfer data with the page's fields.
    sim_->ClearReceived();
    Iso()->Button(iso::Send)->click();
    QVERIFY(Received("t070F02002000000123"));
  }

  void factoryDefaultsOnEachPage() {
    Open(sim::Family::Gimlet2);
    Ops()->Fields().SetTexts({"", "BB", "<CR>", "3F", "0011", "0C", "01", "1"});
    // Nondefault texts on all three pages, plus a nondefault instruction, so the reset can be
    // seen.
    Tick()->Fields().SetTexts({"0F", "", "12345678", "07", "00000100", "00000002", "08"});
    Iso()->Fields().SetTexts({"0A0B", "", "a4", "04", "", "02", "3F00", "10"});
    Iso()->InstructionList()->setCurrentIndex(12);
    for (int tab : {CMarlinView::TabOperations, CMarlinView::TabTicketing, CMarlinView::TabIsoCommands}) {
      Show(tab);
      // Factory Defaults is enabled and triggered on each tab in turn; afterwards all three pages
      // and the instruction list are back to their defaults.
      QVERIFY(Act(Command::FactoryDefaults)->isEnabled());
      Act(Command::FactoryDefaults)->trigger();
    }
    QCOMPARE(Ops()->Fields().Texts(), cardpage::Defaults(op::kPage));
    QCOMPARE(Tick()->Fields().Texts(), cardpage::Defaults(tk::kPage));
    QCOMPARE(Iso()->Fields().Texts(), cardpage::Defaults(iso::kPage));
    QCOMPARE(Iso()->InstructionList()->currentIndex(), 0);
  }

  void sectionsRoundTripThroughASettingsFile() {
    Open(sim::Family::Gimlet2);
    const cardpage::FieldTexts ops{"", "BB", "<CR>", "3F", "0011", "0C", "", "1"};
    const cardpage::FieldTexts tick{"0F", "", "12345678", "07", "00000100", "00000002", "08"};
    const cardpage::FieldTexts isoTexts{"0A0B", "", "a4", "04", "", "02", "3F00", ""};
    Ops()->Fields().SetTexts(ops);
    Tick()->Fields().SetTexts(tick);
    Iso()->Fields().SetTexts(isoTexts);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cards.cfg"));
    // Saving writes each page's section with empty values written out; the check also fixes the
    // section order: Register, Std. Operations, ISO Commands, Ticketing, then Terminal.
    QVERIFY(View()->SaveSettings(path));
    std::string content;
    QVERIFY(ReadWholeFile(path.toStdString(), content));
    const std::string opsSection =
        "[StandardOperations]\r\nSector = \r\nKeyType = BB\r\nKey = <CR>\r\nBlock = 3F\r\nBlockData = 0011\r\n"
        "Register = 0C\r\nRegisterData = \r\nUserPort = 1\r\n\r\n";
    const std::string isoSection =
        "[ISOCommands]\r\nFlags = 0A0B\r\nCLA = \r\nINS = a4\r\nP1 = 04\r\nP2 = \r\nLc = 02\r\nData = 3F00\r\nLe = \r\n\r\n";
    const std::string tickSection =
        "[Ticketing]\r\nSector = 0F\r\nKeyType = \r\nKey = 12345678\r\nBlock = 07\r\nValueBlockData = 00000100\r\n"
        "Value = 00000002\r\nDestination = 08\r\n\r\n";
    const size_t opsAt = content.find(opsSection);
    const size_t isoAt = content.find(isoSection);
    const size_t tickAt = content.find(tickSection);
    QVERIFY(opsAt != std::string::npos && isoAt != std::string::npos && tickAt != std::string::npos);
    QVERIFY(content.find("[Register]") < opsAt && opsAt < isoAt && isoAt < tickAt);
    QVERIFY(tickAt < content.find("[Terminal]"));

    // Resetting before loading means equal texts afterwards can only come from the file.
    for (int tab : {CMarlinView::TabOperations, CMarlinView::TabTicketing, CMarlinView::TabIsoCommands}) {
      Show(tab);
      Act(Command::FactoryDefaults)->trigger();
    }
    QVERIFY(View()->LoadSettings(path));
    QCOMPARE(Ops()->Fields().Texts(), ops);
    QCOMPARE(Tick()->Fields().Texts(), tick);
    QCOMPARE(Iso()->Fields().Texts(), isoTexts);
    // The loaded INS "a4" selects its instruction again.
    QCOMPARE(Iso()->InstructionList()->currentText(), QStringLiteral("Select File"));
    const QString again = dir.filePath(QStringLiteral("again.cfg"));
    QVERIFY(View()->SaveSettings(again));
    std::string second;
    QVERIFY(ReadWholeFile(again.toStdString(), second));
    // A second save from the loaded state is byte for byte the first file.
    QCOMPARE(second, content);

    // A file without these sections leaves the pages as they are.
    const QString bare = dir.filePath(QStringLiteral("bare.cfg"));
    // The file has only a Terminal section; loading it succeeds and leaves the page texts as they
    // were.
    QVERIFY(WriteFileAtomically(bare.toStdString(), "[Terminal]\r\nLoop = 0\r\n\r\n"));
    QVERIFY(View()->LoadSettings(bare));
    QCOMPARE(Ops()->Fields().Texts(), ops);
  }
};

// Runs the QtTest class through the shared shell test runner.
int main(int argc, char** argv) { return shell_test::Run<CardPagesTest>(argc, argv); }

#include "card_pages_gui_test.moc"
