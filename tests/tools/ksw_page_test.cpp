// The KSW page and its diagram window in the running shell, offscreen, against a simulated reader
// with a logger card over a pty.
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "app/marlin_app.h"
#include "app/marlin_view.h"
#include "app/settings_format.h"
#include "link/reader_link.h"
#include "shell_test_support.h"
#include "sim/sim_card_ksw.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/rtf_renderer.h"
#include "tools/ksw_diagram.h"
#include "tools/view_ksw.h"

namespace {

using Command = CMainFrame::Command;
using shell_test::Shot;

// The simulated card's clock. The test zone is UTC, so card times appear in log lines without a
// zone shift.
constexpr int64_t kClock = 1796610600;  // 7 December 2026, 02:30:00 UTC

// One terminal paragraph, as its text and the colour of its last run.
struct LogEntry {
  std::string text;
  char colour;  // 'k' black, 'b' blue, 'r' red, '?' other
  // The defaulted == lets QCOMPARE compare whole vectors of entries.
  bool operator==(const LogEntry&) const = default;
};

// Only exact black, blue and red get a letter; any other shade is '?'.
char ColourLetter(const RtfColour& c) {
  if (c == RtfColour{0, 0, 0}) return 'k';
  if (c == RtfColour{0, 0, 255}) return 'b';
  if (c == RtfColour{255, 0, 0}) return 'r';
  return '?';
}

}  // namespace

namespace QTest {
// QTest calls this to print both vectors when a QCOMPARE of log entries fails. The text is made
// with qstrdup because QTest releases it with delete[].
template <>
char* toString(const std::vector<LogEntry>& entries) {
  QByteArray text;
  for (const LogEntry& e : entries) text += QByteArray(1, e.colour) + ":" + QByteArray::fromStdString(e.text) + " | ";
  return qstrdup(text.constData());
}
}  // namespace QTest

class KswPageTest : public QObject {
  Q_OBJECT

 private:
  // Reset in cleanup, the app first and then the simulator it talked to.
  std::unique_ptr<CMarlinApp> app_;
  std::unique_ptr<sim::Simulator> sim_;

  CMarlinView* View() const { return app_->view; }
  // Because of dynamic_cast, this is null if the KSW tab holds another page type.
  CViewKSW* Page() const { return dynamic_cast<CViewKSW*>(View()->Page(CMarlinView::TabKSW)); }
  CKSWDiagram* Diagram() const { return Page()->Diagram(); }

  // Starts a simulated reader of the given family holding one card, in binary mode at 57600 baud.
  // The card clock is set to kClock, and preload is passed as its logged-entry setting. The port
  // is then opened from the shell's own action, as a user would.
  void Open(sim::Family family, const std::string& card, int preload = -1) {
    sim::SimConfig config;
    config.family = family;
    config.binary = true;
    config.baudRate = 57600;
    config.card = card;
    config.kswClock = kClock;
    config.kswLog = preload;
    sim_ = shell_test::StartReader(*app_, config);
    QVERIFY(sim_);
    shell_test::SetManualOpen(View(), 57600, 1);
    app_->mainFrame->Action(Command::OpenClose)->trigger();
    QVERIFY(app_->session.IsOpen());
  }

  // The terminal log's entries since the last call, one per paragraph, with their colours.
  std::vector<LogEntry> TakeLog() {
    // The whole log document is rendered again on every call; seen_ says which entries were
    // already returned.
    auto* terminal = dynamic_cast<CDialogTerminal*>(View()->Terminal());
    const std::string document = terminal->Engine().log.Document();
    RtfSubsetRenderer renderer;
    std::vector<RtfPiece> pieces;
    renderer.Feed(document, pieces);
    std::vector<LogEntry> entries;
    LogEntry current{"", '?'};
    for (const RtfPiece& piece : pieces) {
      // A paragraph break closes the current entry; empty paragraphs are not kept.
      if (piece.kind == RtfPiece::Kind::Paragraph) {
        if (!current.text.empty()) entries.push_back(current);
        current = {"", '?'};
      } else {
        current.text += piece.text;
        // An entry ends up with the colour of its last piece.
        current.colour = ColourLetter(piece.colour);
      }
    }
    if (!current.text.empty()) entries.push_back(current);
    // The min keeps the start inside the vector if the log now has fewer entries than were seen
    // before.
    std::vector<LogEntry> fresh(entries.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, entries.size())),
                                entries.end());
    seen_ = entries.size();
    return fresh;
  }
  // Number of entries already handed out by TakeLog. init sets it to zero for each new app.
  size_t seen_ = 0;

  // A disabled button ignores click(), so checking first makes a wrongly disabled button fail the
  // test instead of silently doing nothing.
  void Click(QPushButton* button) {
    QVERIFY(button->isEnabled());
    button->click();
  }

 private slots:
  void initTestCase() {
    // UTC makes the times in log lines equal the card's clock times.
    qputenv("TZ", "UTC0");
    ::tzset();
    // The timeouts are set once, before any app starts, so every test function runs with them.
    SetProbeAnswerTimeout(60);
    SetPortTimeout(nullptr, 100);
  }

  void init() {
    bool started = false;
    // Every test function gets a fresh app, and each message box it raises is answered with Ok.
    app_ = shell_test::StartApp([](const MessageRequest&) { return QMessageBox::Ok; }, {}, started);
    QVERIFY(started);
    View()->Sheet()->setCurrentIndex(CMarlinView::TabKSW);
    seen_ = 0;
    // Swallows whatever start-up logged, so later TakeLog calls return only the test's own lines.
    TakeLog();
  }

  void cleanup() {
    app_.reset();
    sim_.reset();
  }

  // Without an open reader only the diagram button is enabled. The fields show the factory values
  // and limited lengths.
  void buttonsFollowTheReader() {
    QCOMPARE(Page()->Title(), QStringLiteral("KSW"));
    QVERIFY(!Page()->StartButton()->isEnabled());
    QVERIFY(!Page()->StopButton()->isEnabled());
    QVERIFY(!Page()->GetTempButton()->isEnabled());
    QVERIFY(Page()->DiagramButton()->isEnabled());
    QCOMPARE(Page()->LowField()->text(), QStringLiteral("20.0"));
    QCOMPARE(Page()->HighField()->text(), QStringLiteral("30.0"));
    QCOMPARE(Page()->PeriodField()->text(), QStringLiteral("2"));
    QVERIFY(!Page()->PeakBox()->isChecked());
    QCOMPARE(Page()->LowField()->maxLength(), 5);
    QCOMPARE(Page()->PeriodField()->maxLength(), 3);
    Shot(app_->mainFrame, "ksw_page", true);

    // Show / Hide Diagram toggles the window, which starts hidden.
    QVERIFY(!Diagram()->isVisible());
    Page()->DiagramButton()->click();
    QVERIFY(Diagram()->isVisible());
    QCOMPARE(Diagram()->windowTitle(), QStringLiteral("KSW Temperature Diagram"));
    QVERIFY(Diagram()->minimumWidth() == 100 && Diagram()->minimumHeight() == 60);
    Shot(Diagram(), "ksw_diagram_empty");
    // It snaps to the main window like the other tool windows, and stays up on other tabs.
    const QRect main = app_->mainFrame->frameGeometry();
    const int right = main.left() + main.width();
    // A window placed six pixels past the main window's right edge is expected to end flush with
    // it. QTRY_COMPARE retries while events are processed.
    Diagram()->move(right + 6, main.top() + 30);  // as a drag by the caption moves it
    QTRY_COMPARE(Diagram()->frameGeometry().topLeft(), QPoint(right, main.top() + 30));
    View()->Sheet()->setCurrentIndex(CMarlinView::TabRegister);
    QVERIFY(Diagram()->isVisible());
    View()->Sheet()->setCurrentIndex(CMarlinView::TabKSW);
    Page()->DiagramButton()->click();
    QVERIFY(!Diagram()->isVisible());

    // A reader without ISO 15693 leaves them disabled.
    Open(sim::Family::Gimlet2, "ksw");
    QVERIFY(!Page()->StartButton()->isEnabled());
    QVERIFY(!Page()->GetTempButton()->isEnabled());
  }

  void readStartAndStopWithTheirLogLines() {
    // The card starts with three logged entries.
    Open(sim::Family::Corvid1, "ksw", 3);
    QVERIFY(Page()->StartButton()->isEnabled());
    // These typed values do not survive the read below.
    Page()->PeriodField()->setText(QStringLiteral("7"));
    Page()->LowField()->setText(QStringLiteral("1.0"));
    Click(Page()->GetTempButton());
    // Entry i of the card: index 3 i (6 i seconds at period 2 s), -5.0 + 0.3 i C; started an
    // hour before the card's clock.
    const std::vector<LogEntry> read{{"07.12.2026;01:30:00;-5.000000", 'k'},
                                     {"07.12.2026;01:30:06;-4.700000", 'k'},
                                     {"07.12.2026;01:30:12;-4.400000", 'k'}};
    QCOMPARE(TakeLog(), read);
    // After the read the fields hold 2, 20.0 and 30.0, replacing the 7 and 1.0 typed above.
    QCOMPARE(Page()->PeriodField()->text(), QStringLiteral("2"));
    QCOMPARE(Page()->LowField()->text(), QStringLiteral("20.0"));
    QCOMPARE(Page()->HighField()->text(), QStringLiteral("30.0"));
    // The diagram receives the same three readings as the log.
    QCOMPARE(Diagram()->Data().Points().size(), size_t{3});
    QCOMPARE(Diagram()->Data().MinCelsius(), -5.0);

    // Low is 20.0 again after the read, so the card gets raw 3500 and 4500 for 20.0 and 30.0. A
    // period of 10 seconds arrives as 9.
    Page()->PeakBox()->setChecked(true);
    Page()->PeriodField()->setText(QStringLiteral("10"));
    Click(Page()->StartButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Logger On", 'b'}}));
    sim_->WithKswCard(0x01, [](sim::SimKswCard& card) {
      QVERIFY(card.logging);
      QVERIFY(card.peak);
      QCOMPARE(card.period, uint16_t{9});
      QCOMPARE(card.lowRaw, uint16_t{3500});
      QCOMPARE(card.highRaw, uint16_t{4500});
    });
    Click(Page()->StopButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Logger Off", 'b'}}));

    // A card with nothing logged: the two red lines, and the diagram is emptied.
    Click(Page()->GetTempButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Can not get temperature values or no values available!", 'r'},
                                               {"Be sure the card is in the field!", 'r'}}));
    QVERIFY(Diagram()->Data().Empty());

    // Closing the reader disables the actions and clears the diagram.
    sim_->WithKswCard(0x01, [](sim::SimKswCard& card) { card.Preload(2); });
    Click(Page()->GetTempButton());
    QCOMPARE(Diagram()->Data().Points().size(), size_t{2});
    app_->mainFrame->Action(Command::OpenClose)->trigger();
    QVERIFY(!Page()->GetTempButton()->isEnabled());
    QVERIFY(Diagram()->Data().Empty());
  }

  // Bad fields are refused before anything reaches the reader; ReceivedBytes after ClearReceived
  // shows that nothing was sent.
  void failuresAndBadInput() {
    Open(sim::Family::Quern, "ksw", 0);
    TakeLog();
    // Fields that cannot make a frame: a red line and nothing sent.
    struct Case {
      const char *low, *high, *period, *line;
    };
    const Case cases[] = {{"20.0", "30.0", "0", "Periode must be 1 to 65536 seconds!"},
                          {"20.0", "30.0", "", "Periode must be 1 to 65536 seconds!"},
                          {"abc", "30.0", "2", "Low T. and High T. must be numbers!"},
                          {"30.0", "20.0", "2", "High T. must not be below Low T.!"}};
    for (const Case& c : cases) {
      Page()->LowField()->setText(QString::fromLatin1(c.low));
      Page()->HighField()->setText(QString::fromLatin1(c.high));
      Page()->PeriodField()->setText(QString::fromLatin1(c.period));
      sim_->ClearReceived();
      Click(Page()->StartButton());
      QCOMPARE(TakeLog(), (std::vector<LogEntry>{{c.line, 'r'}}));
      QCOMPARE(sim_->ReceivedBytes(), std::string());
    }
    // A window outside the card's raw range.
    Page()->LowField()->setText(QStringLiteral("-99.9"));
    Page()->HighField()->setText(QStringLiteral("30.0"));
    Page()->PeriodField()->setText(QStringLiteral("2"));
    Click(Page()->StartButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Low T. or High T. lies outside the range of the card!", 'r'},
                                               {"Can not activate logging!", 'r'}}));

    // No card in the field: every action stops at the selection.
    sim_->SetCardPresent(0x01, false);
    Page()->LowField()->setText(QStringLiteral("20.0"));
    for (QPushButton* button : {Page()->StartButton(), Page()->StopButton(), Page()->GetTempButton()}) {
      Click(button);
      QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Can not select card!", 'r'}}));
    }
  }

  void aCardThatDoesNotAnswer() {
    // A block card is selected but answers no logger request.
    Open(sim::Family::Quern, "mifare");
    TakeLog();
    // Starting logs a single line, while stopping and reading each add the hint about the field.
    Click(Page()->StartButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Can not activate logging!", 'r'}}));
    Click(Page()->StopButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Can not deactivate logging!", 'r'},
                                               {"Be sure the card is in the field!", 'r'}}));
    Click(Page()->GetTempButton());
    QCOMPARE(TakeLog(), (std::vector<LogEntry>{{"Can not get temperature values or no values available!", 'r'},
                                               {"Be sure the card is in the field!", 'r'}}));
  }

  // Serialize writes the fields as typed, so "41" keeps no decimals. They go under a KSW section
  // with CRLF line ends and a blank line after it.
  void settingsSectionAndFactoryDefaults() {
    Page()->LowField()->setText(QStringLiteral("-3.5"));
    Page()->HighField()->setText(QStringLiteral("41"));
    Page()->PeriodField()->setText(QStringLiteral("60"));
    Page()->PeakBox()->setChecked(true);
    std::string stored;
    CSettingsArchive out = CSettingsArchive::ForStoring(stored);
    Page()->Serialize(out);
    QCOMPARE(stored, std::string("[KSW]\r\nLowTemp = -3.5\r\nHighTemp = 41\r\nPeriode = 60\r\nPeak = 1\r\n\r\n"));

    // Factory defaults bring back the values a new page shows.
    Page()->LoadFactoryDefaults();
    QCOMPARE(Page()->LowField()->text(), QStringLiteral("20.0"));
    QCOMPARE(Page()->HighField()->text(), QStringLiteral("30.0"));
    QCOMPARE(Page()->PeriodField()->text(), QStringLiteral("2"));
    QVERIFY(!Page()->PeakBox()->isChecked());

    // The KSW section is found even after an unrelated section.
    const std::string loaded = "[Register]\r\nA = 1\r\n\r\n[KSW]\r\nLowTemp = 5.5\r\nHighTemp = 6\r\nPeriode = 3\r\nPeak = 1\r\n\r\n";
    CSettingsArchive in = CSettingsArchive::ForLoading(loaded);
    Page()->Serialize(in);
    QCOMPARE(Page()->LowField()->text(), QStringLiteral("5.5"));
    QCOMPARE(Page()->HighField()->text(), QStringLiteral("6"));
    QCOMPARE(Page()->PeriodField()->text(), QStringLiteral("3"));
    QVERIFY(Page()->PeakBox()->isChecked());
  }

  void diagramPictures() {
    CKSWDiagram* diagram = Diagram();
    // A fixed size keeps the pictures and the pixel scan independent of the window's default size.
    diagram->resize(520, 300);
    // About fifty readings over three hours, a little irregular, around the window.
    std::vector<std::string> lines;
    for (int i = 0; i < 50; ++i) {
      // Readings start at 06:00:00 and advance by 216 s, plus 0, 40 or 80 s by i % 3. The last
      // one, i = 49, lands at 21600 + 10584 + 40 = 32224 s, which is 08:57:04.
      const int seconds = 6 * 3600 + i * 216 + (i % 3) * 40;
      char line[64];
      // %f prints six decimals, like the card's reading lines. The values swing about 24 C by 6.5,
      // plus up to 0.9.
      std::snprintf(line, sizeof line, "07.12.2026;%02d:%02d:%02d;%f", seconds / 3600, seconds / 60 % 60, seconds % 60,
                    24.0 + 6.5 * std::sin(i / 5.0) + (i % 4) * 0.3);
      QVERIFY(diagram->AddReading(line));
    }
    // A rejected line adds no point, so the count stays at 50.
    QVERIFY(!diagram->AddReading("not a reading"));
    QCOMPARE(diagram->Data().Points().size(), size_t{50});
    Shot(diagram, "ksw_diagram_50", true);
    // Grid and curve are drawn: grey and red pixels appear in the picture.
    const QImage picture = diagram->grab().toImage();
    bool red = false, grey = false;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QColor c = picture.pixelColor(x, y);
        red |= c == QColor(255, 0, 0);
        grey |= c == QColor(128, 128, 128);
      }
    }
    QVERIFY(red);
    QVERIFY(grey);
    // For the default-size shot the window takes its size hint, then goes back to 520 x 300 for
    // the shots that follow.
    diagram->resize(diagram->sizeHint());
    Shot(diagram, "ksw_diagram_50_default_size", true);
    diagram->resize(520, 300);

    // ClearDiagram empties the data before the single-reading picture and again before the empty
    // one.
    diagram->ClearDiagram();
    QVERIFY(diagram->AddReading("07.12.2026;03:30:00;21.500000"));
    Shot(diagram, "ksw_diagram_one", true);
    diagram->ClearDiagram();
    Shot(diagram, "ksw_diagram_empty", true);
    diagram->hide();
  }
};

int main(int argc, char** argv) { return shell_test::Run<KswPageTest>(argc, argv); }

#include "ksw_page_test.moc"
