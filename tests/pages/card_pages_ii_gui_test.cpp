// The DESFire, Wiegand, Jewel and MyD-S pages in the running shell, offscreen, against the
// simulated reader and its card over a pty.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <string>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "link/reader_link.h"
#include "pages/view_desfire.h"
#include "pages/view_jewel_tag.h"
#include "pages/view_myds.h"
#include "pages/view_wiegand.h"
#include "shell_test_support.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/terminal_log_view.h"

namespace df = desfire_page;
namespace wg = wiegand_page;
namespace jw = jewel_page;
namespace md = myds_page;

using Command = CMainFrame::Command;
using shell_test::Shot;

class CardPagesIITest : public QObject, public shell_test::ShellFixture {
  Q_OBJECT

 private:
  // Each accessor fetches the page at its tab from the running view and casts it to its page type
  // with dynamic_cast.
  CViewDESFire* Desfire() const { return dynamic_cast<CViewDESFire*>(View()->Page(CMarlinView::TabDESFire)); }
  CViewWiegand* Wiegand() const { return dynamic_cast<CViewWiegand*>(View()->Page(CMarlinView::TabWiegand)); }
  CViewJewelTag* Jewel() const { return dynamic_cast<CViewJewelTag*>(View()->Page(CMarlinView::TabJewelTag)); }
  CViewMyDS* Myds() const { return dynamic_cast<CViewMyDS*>(View()->Page(CMarlinView::TabMyDS)); }
  CDialogTerminal* Terminal() const { return dynamic_cast<CDialogTerminal*>(View()->TerminalWindow()); }
  // Returns the whole text of the terminal's log view. The tests call it again after each click,
  // so each call sees the current log.
  QString Log() const { return Terminal()->LogView()->toPlainText(); }

  // Opens the simulated reader of the given family with the named card at 9600 baud. Setting
  // binary selects the binary protocol instead of ASCII.
  void Open(sim::Family family, const std::string& card, bool binary = false) {
    sim::SimConfig config;
    config.family = family;
    config.binary = binary;
    config.card = card;
    OpenReader(config, 9600);
  }
  // Switches the view to the tab and runs pending events, so the page is current before buttons
  // are clicked or screenshots are taken.
  void Show(int tab) {
    View()->Sheet()->setCurrentIndex(tab);
    QCoreApplication::processEvents();
  }
  // Clicks a button whose answer the terminal shows and waits until it is in the log.
  void ClickAndWaitForAnswer(QPushButton* button) {
    // The log length before the click is the baseline. Any growth afterwards counts as the answer,
    // so this helper never checks what the answer says.
    const qsizetype before = Log().size();
    button->click();
    QTRY_VERIFY(Log().size() > before);
  }
  // Returns true when the page's buttons for Commands values 0 to count-1 all have the enabled
  // state asked for. It returns false at the first button that differs.
  template <class Page, class Commands>
  static bool AllEnabled(Page* page, int count, bool enabled) {
    for (int c = 0; c < count; ++c) {
      if (page->Button(static_cast<Commands>(c))->isEnabled() != enabled) return false;
    }
    return true;
  }

 private slots:
  // Runs once before all the tests and sets the link timeouts that every test in the file uses.
  void initTestCase() {
    SetProbeAnswerTimeout(60);
    SetPortTimeout(nullptr, 200);
  }

  void init() {
    bool started = false;
    // Each test starts a fresh shell that answers every message request with Yes, so no dialog
    // blocks the offscreen run. started reports whether startup worked.
    app_ = shell_test::StartApp([](const MessageRequest&) { return QMessageBox::Yes; }, {}, started);
    QVERIFY(started);
  }

  // Runs after each test, so the next test begins with no shell or reader left over.
  void cleanup() { StopShell(); }

  // Before any reader is opened, every command button of the four pages is disabled and the fields
  // hold their page defaults.
  void closedPagesAreDisabled() {
    QVERIFY((AllEnabled<CViewDESFire, df::Command>(Desfire(), df::CommandCount, false)));
    QVERIFY((AllEnabled<CViewWiegand, wg::Command>(Wiegand(), wg::CommandCount, false)));
    QVERIFY((AllEnabled<CViewJewelTag, jw::Command>(Jewel(), jw::CommandCount, false)));
    QVERIFY((AllEnabled<CViewMyDS, md::Command>(Myds(), md::CommandCount, false)));
    QCOMPARE(Wiegand()->Fields().Texts(), cardpage::Defaults(wg::kPage));
    QCOMPARE(Desfire()->Fields().Texts(), cardpage::Defaults(df::kPage));
    QCOMPARE(Myds()->Fields().Texts(), cardpage::Defaults(md::kPage));
    // With default fields, each hint is the one for command item 0 of its page.
    QCOMPARE(Desfire()->HintText(), QStringLiteral("None"));
    QCOMPARE(Myds()->HintText(), QStringLiteral("Data: None"));
  }

  void wiegandCardWrittenAndReadBack() {
    Open(sim::Family::Gimlet2, "mifare");
    Show(CMarlinView::TabWiegand);
    // A Gimlet2 reader enables the Wiegand, DESFire and Jewel commands.
    QVERIFY((AllEnabled<CViewWiegand, wg::Command>(Wiegand(), wg::CommandCount, true)));
    QVERIFY((AllEnabled<CViewDESFire, df::Command>(Desfire(), df::CommandCount, true)));
    QVERIFY((AllEnabled<CViewJewelTag, jw::Command>(Jewel(), jw::CommandCount, true)));
    QVERIFY((AllEnabled<CViewMyDS, md::Command>(Myds(), md::CommandCount, false)));  // family 7 has no MyD-S
    CCardFields& f = Wiegand()->Fields();
    f.SetText(wg::LoginKey, "FFFFFFFFFFFF");
    f.SetText(wg::UserKey, "112233445566");
    f.SetText(wg::UserBits, "1A");
    f.SetText(wg::Beep, "2");
    // Keeps the texts as entered, to compare later with what the read brings back.
    const cardpage::FieldTexts written = f.Texts();
    ClickAndWaitForAnswer(Wiegand()->Button(wg::Login));
    // The login goes out as l followed by sector 01, key type AA and the typed key. Received
    // checks that the simulator saw exactly that command.
    QVERIFY(Received("l01AAFFFFFFFFFFFF"));
    Wiegand()->Button(wg::Write)->click();
    QTRY_VERIFY(Log().contains(QStringLiteral("Wiegand Administration card successfully written!")));
    // The block starts with the six user key bytes, and the user bits 1Ah sit at offset 11.
    QCOMPARE(sim_->CardBlock(0x01, 5), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x5A, 0x60, 0x01,
                                                            0x00, 0x00, 0x1A, 0x00, 0x10, 0x00, 0x00}));
    // Factory defaults wipe the fields, so the read below must refill every field. Only the login
    // key is typed again.
    Wiegand()->LoadFactoryDefaults();
    f.SetText(wg::LoginKey, "FFFFFFFFFFFF");
    Wiegand()->Button(wg::Read)->click();
    QTRY_VERIFY(Log().contains(QStringLiteral("Wiegand Administration card successfully read!")));
    QCOMPARE(f.Texts(), written);
    QVERIFY(Log().contains(QStringLiteral("Page 2:")));
    Shot(Wiegand(), "card_wiegand_read");
  }

  void damagedWiegandCardWarnsInTheLog() {
    // The damaged card is served in the binary protocol, so the warnings are checked through
    // binary answers.
    Open(sim::Family::Gimlet2, "wiegand-damaged", true);
    Show(CMarlinView::TabWiegand);
    Wiegand()->Fields().SetText(wg::LoginKey, "FFFFFFFFFFFF");
    ClickAndWaitForAnswer(Wiegand()->Button(wg::Login));
    Wiegand()->Button(wg::Read)->click();
    // The link test shows the administration key type warning comes last, so once it appears all
    // the other warnings are already in the log.
    QTRY_VERIFY(Log().contains(QStringLiteral("Warning: Wrong Administration Key type!")));
    for (const char* warning : {"Warning: Illegal command code found!", "Warning: Wrong CRC detected!",
                                "Warning: Wrong User Key type!", "Warning: Bits and Startpos are > 128!",
                                "Warning: Wrong Beep value!"}) {
      QVERIFY2(Log().contains(QLatin1String(warning)), warning);
    }
    // The card yields this warning twice, so the test counts it instead of only checking that it
    // is present.
    QCOMPARE(Log().count(QStringLiteral("Warning: Illegal command code found!")), 2);
    // The terminal is shown so that the screenshot captures a visible window.
    Terminal()->show();
    Shot(Terminal(), "card_wiegand_warnings");
  }

  void desfireListsFilledFromTheCard() {
    Open(sim::Family::Gimlet2, "desfire");
    Show(CMarlinView::TabDESFire);
    Desfire()->Button(df::GetAppIds)->click();
    // The combo box fills only when the answer arrives, so QTRY waits until both application IDs
    // are listed.
    QTRY_COMPARE(Desfire()->AppIds()->count(), 2);
    QCOMPARE(Desfire()->AppIds()->itemText(0), QStringLiteral("A1B2C3"));
    QCOMPARE(Desfire()->AppIds()->currentText(), QStringLiteral("A1B2C3"));
    // Index 1 holds F00001, as the sent parameters 0408F00001 after the f command show.
    Desfire()->AppIds()->setCurrentIndex(1);
    ClickAndWaitForAnswer(Desfire()->Button(df::SelectApp));
    QVERIFY(Received("f0408F00001"));
    Desfire()->Button(df::GetFileIds)->click();
    QTRY_COMPARE(Desfire()->FileIds()->count(), 3);
    QCOMPARE(Desfire()->FileIds()->itemText(2), QStringLiteral("05"));
    // Item 29 takes an offset and data, so its hint gives both sizes. The hint follows the field
    // text at once.
    Desfire()->Fields().SetText(df::CommandItem, "29");
    QCOMPARE(Desfire()->HintText(), QStringLiteral("Offset(3) + Data(0-232)"));
    Shot(Desfire(), "card_desfire_open");
    // Authenticating empties both lists.
    Desfire()->Button(df::Authenticate)->click();
    // There is no wait here because the click empties the lists before any answer. The empty
    // combos then show the all-zero IDs.
    QCOMPARE(Desfire()->AppIds()->count(), 0);
    QCOMPARE(Desfire()->AppIds()->currentText(), QStringLiteral("000000"));
    QCOMPARE(Desfire()->FileIds()->currentText(), QStringLiteral("00"));
  }

  void jewelGetUidAndRead() {
    // Uses a Corvid1 reader with the Jewel card in the binary protocol, and the Jewel commands are
    // enabled on it.
    Open(sim::Family::Corvid1, "jewel", true);
    Show(CMarlinView::TabJewelTag);
    QVERIFY((AllEnabled<CViewJewelTag, jw::Command>(Jewel(), jw::CommandCount, true)));
    QVERIFY((AllEnabled<CViewDESFire, df::Command>(Desfire(), df::CommandCount, false)));  // family 6 has no "f"
    Jewel()->Button(jw::GetUid)->click();
    // Get UID fills the UID field only after the answer comes in, so QTRY waits for it.
    QTRY_COMPARE(Jewel()->Fields().Text(jw::Uid), std::string("3A5C8101"));
    Jewel()->Fields().SetText(jw::Add, "00");
    Jewel()->Button(jw::Read)->click();
    // The answer comes through the terminal: status, address, the first UID byte.
    QTRY_VERIFY(Log().contains(QStringLiteral("00 00 3A")));
    Shot(Jewel(), "card_jewel_open");
  }

  void mydsAuthenticateAndSend() {
    Open(sim::Family::Corvid1, "myds");
    Show(CMarlinView::TabMyDS);
    QVERIFY((AllEnabled<CViewMyDS, md::Command>(Myds(), md::CommandCount, true)));
    QVERIFY((AllEnabled<CViewWiegand, wg::Command>(Wiegand(), wg::CommandCount, true)));
    CCardFields& f = Myds()->Fields();
    f.SetText(md::Uid, "E00401003A5C8101");
    Myds()->Button(md::Authenticate)->click();
    // Authenticate sends as, then the default options 20, the typed UID and the default
    // authentication data 4374309845238951489178, all in one command.
    QVERIFY(Received("as20E00401003A5C81014374309845238951489178"));
    f.SetText(md::CommandItem, "5");
    QCOMPARE(Myds()->HintText(), QStringLiteral("Data: address(1) + data(1)"));
    f.SetText(md::Data, "0311");
    f.SetText(md::Options, "60");
    ClickAndWaitForAnswer(Myds()->Button(md::Send));
    // The command is z followed by length 05, options 60, then five bytes: 90, the default page
    // 20, 00 and the data 0311. No UID is sent with options 60.
    QVERIFY(Received("z05609020000311"));
    Shot(Myds(), "card_myds_open");
    // No type A card in the field: Get UID stops at the Request A.
    Jewel()->Button(jw::GetUid)->click();
    QTRY_VERIFY(Log().contains(QStringLiteral("Error with Request A command! Ensure ISO14443A tag is used")));
    // The failed Get UID leaves the UID field empty.
    QVERIFY(Jewel()->Fields().Text(jw::Uid).empty());
  }
};

QTEST_MAIN(CardPagesIITest)
#include "card_pages_ii_gui_test.moc"
