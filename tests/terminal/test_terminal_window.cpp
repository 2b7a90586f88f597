// The terminal window driven like a user would, against a simulated reader over a real pty.
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QContextMenuEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QtTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>

#include "app/reader_session.h"
#include "app/settings_format.h"
#include "link/reader_link.h"
#include "sim/simulator.h"
#include "terminal/dialog_terminal.h"
#include "terminal/led_icons.h"
#include "terminal/macro_definitions.h"
#include "terminal/terminal_log.h"
#include "terminal/terminal_log_view.h"

namespace {
// Occurrences are counted without overlap because each search resumes past the end of the last
// match, so "aa" is found once in "aaa".
int Count(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
  return n;
}

// Text of the log view in the given colour.
QString ShownInColour(const CTerminalLogView* view, QColor colour) {
  // A '|' follows each fragment of the colour, so the checks can see where fragments end; two
  // green fragments "(a)" and "(b)" give "(a)|(b)|".
  QString shown;
  for (int line = 0; line < view->LineCount(); ++line) {
    for (const auto& fragment : view->Fragments(line)) {
      if (fragment.colour == colour) shown += fragment.text + QLatin1Char('|');
    }
  }
  return shown;
}
}  // namespace

// Each test gets a new window, a fresh simulator on a pty in the temporary directory and an open
// reader; cleanup tears all of these down and removes the macro file, so no test sees another's
// state.
class TerminalWindowTest : public QObject {
  Q_OBJECT

 private:
  // Replaced whenever a test needs a simulator with another configuration.
  std::unique_ptr<sim::Simulator> sim_;
  // The one session the window works through; the shell helpers below open and close it.
  ReaderSession session_;
  std::unique_ptr<CDialogTerminal> term_;
  // Holds the simulated ports, the macro file and every file a test saves.
  QTemporaryDir dir_;
  // Counts the resets the window asks the shell for through the callback given at construction.
  int resets_ = 0;

  template <typename W>
  W* Child(const char* name) {
    // A control is looked up by object name; a missing one ends the whole run through qFatal
    // instead of failing later on a null pointer.
    W* w = term_->findChild<W*>(QString::fromLatin1(name));
    if (w == nullptr) qFatal("no control %s", name);
    return w;
  }
  QPushButton* Send() { return Child<QPushButton>("sendButton"); }
  // The raw RTF text of the engine's log, which the Count checks search for colour words such as
  // \cf5 (remark, green) and \cf1 (black).
  const std::string& Doc() { return term_->Engine().log.Document(); }
  // The lines the log view shows (a poll may bring several answer lines in one entry).
  QStringList ShownLines() { return term_->LogView()->toPlainText().split(QLatin1Char('\n')); }

  // Every configuration gets the same link name and the temporary port directory, so Open("com1")
  // finds whichever simulator is running. A failing QVERIFY here returns from this helper only.
  void StartSim(sim::SimConfig config) {
    config.linkName = "com1";
    config.portDirectory = dir_.path().toStdString();
    sim_ = std::make_unique<sim::Simulator>(config);
    QVERIFY(sim_->Start());
  }
  // The shell's part of opening: open, Poll read mode, command list, polling.
  void OpenReader() {
    // Polling is stopped around the open and started again last, once the command list matches the
    // open reader.
    term_->StopPolling();
    QCOMPARE(static_cast<int>(session_.Open("com1", OpenRequest{})), static_cast<int>(OpenResult::Opened));
    SetReadMode(session_.Port(), ReadPoll);
    term_->RefreshCommandList();
    term_->StartPolling();
  }
  void CloseReader() {
    term_->StopPolling();
    // Closing also refreshes the command list and restarts polling, so the tests can check that a
    // closed reader leaves no timer running.
    session_.Close(0);
    term_->RefreshCommandList();
    term_->StartPolling();
  }
  // The shell's reset: close, then open again.
  void ShellReset() {
    // The counter goes up before the reader is reopened, so a test can read it right after the
    // click that asked for the reset.
    ++resets_;
    CloseReader();
    OpenReader();
  }
  // Only the field text changes; nothing is sent until Send Data is pressed or Enter is typed.
  void Type(const QString& line) { Child<QComboBox>("commandField")->setEditText(line); }
  void WriteMacros(const std::string& text) {
    // Written in binary mode so the CRLF line ends reach the file as given.
    std::ofstream(term_->MacroFilePath(), std::ios::binary) << text;
  }
  // A new window over the macro file as it stands.
  void Recreate() {
    const std::string path = term_->MacroFilePath();
    term_.reset();
    // The new window gets the same shell reset callback and macro path as the one from init.
    term_ = std::make_unique<CDialogTerminal>(session_, [this] { ShellReset(); }, path);
    // The command list is refreshed only when a reader is open, as OpenReader does.
    if (session_.IsOpen()) term_->RefreshCommandList();
    term_->show();
    term_->StartPolling();
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    // The port directory goes into the environment before any simulator starts.
    qputenv("COMPORT_DIR", dir_.path().toLocal8Bit());
    SetPortTimeout(nullptr, 120);
  }

  void init() {
    resets_ = 0;
    // The window exists before the simulator starts, and OpenReader then opens the reader and
    // starts polling through it.
    term_ = std::make_unique<CDialogTerminal>(session_, [this] { ShellReset(); },
                                              (dir_.path() + "/Quillon.mac").toStdString());
    term_->show();
    sim::SimConfig config;
    StartSim(config);
    OpenReader();
  }

  void cleanup() {
    // Polling stops first; the session and the window go before the simulator whose port they use.
    term_->StopPolling();
    if (session_.IsOpen()) session_.Close(0);
    term_.reset();
    sim_.reset();
    QFile::remove(dir_.path() + "/Quillon.mac");
  }

  void minimumSizeShowsEveryControlAndDefaultWidthFitsABinaryLine() {
    // Default size: a 16-byte binary answer ("XX " per byte) fits on one line of the log.
    QCoreApplication::processEvents();
    // Sixteen "0F " groups, 48 characters, stand for a 16-byte binary answer.
    const QString line = QStringLiteral("0F ").repeated(16);
    QVERIFY(term_->LogView()->viewport()->width() >= term_->LogView()->fontMetrics().horizontalAdvance(line));
    // Smallest size: Send Data and a few log lines are inside the window.
    term_->resize(term_->minimumSize());
    QCoreApplication::processEvents();
    const QRect window = term_->rect();
    for (QWidget* w : {static_cast<QWidget*>(Send()), static_cast<QWidget*>(term_->LogView())}) {
      // Each control's rectangle is mapped into window coordinates and must lie wholly inside the
      // window.
      const QRect r(w->mapTo(term_.get(), QPoint(0, 0)), w->size());
      QVERIFY2(window.contains(r), qPrintable(w->objectName()));
    }
    QVERIFY(term_->LogView()->height() >= 3 * term_->LogView()->fontMetrics().lineSpacing());
    // Screenshots are saved only when the environment names a folder for them.
    if (const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
      term_->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/terminal_minimum.png"));
    }
  }

  void sendDataSendsAndThePollLogsTheAnswer() {
    Type("(first)led green");
    Send()->click();
    // The remark goes in green just before the black answer D of the same entry; a count of
    // exactly 1 also proves it was logged once.
    QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), "\\cf5 (first)\\cf1 D\\par") == 1, Doc().c_str(), 2000);
    QCOMPARE(Child<QComboBox>("historyList")->itemText(0), QStringLiteral("(first)led green"));
    QVERIFY(term_->LogView()->toPlainText().contains(QStringLiteral("(first)D")));
    // Only the remark is green; the answer has its own colour.
    QCOMPARE(ShownInColour(term_->LogView(), QColor(0, 128, 0)), QStringLiteral("(first)|"));
    QCOMPARE(Send()->text(), QStringLiteral("Send Data"));

    // Enter in the command field presses the default button.
    Type("(second)led red");
    // Enter in the command field's line edit sends the same way the button does, adding a second
    // history entry.
    QTest::keyClick(Child<QComboBox>("commandField")->lineEdit(), Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), "\\cf5 (second)\\cf1 D\\par") == 1, Doc().c_str(), 2000);
    QCOMPARE(Child<QComboBox>("historyList")->count(), 2);
  }

  void loopStopsBySendDataAndByUncheckingLoop() {
    auto* loop = Child<QCheckBox>("loop");
    // Way 0 stops the loop with the Send button, now labelled Stop; way 1 stops it by clearing
    // Loop.
    for (int way = 0; way < 2; ++way) {
      loop->setChecked(true);
      Type("antenna on");
      Send()->click();
      QCOMPARE(Send()->text(), QStringLiteral("Stop"));
      // A loop keeps resending, so at least three P answers must arrive before it is stopped.
      QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), "\\cf1 P\\par") >= 3, Doc().c_str(), 3000);
      if (way == 0) {
        Type("something else");  // stops whatever the field holds
        Send()->click();
      } else {
        loop->setChecked(false);
      }
      QCOMPARE(Send()->text(), QStringLiteral("Send Data"));
      QVERIFY(!term_->Engine().IsActive());
      // Once stopped, 80 ms later the count of P answers must be unchanged: nothing more was sent.
      const int after = Count(Doc(), "\\cf1 P\\par");
      QTest::qWait(80);
      QCOMPARE(Count(Doc(), "\\cf1 P\\par"), after);
    }
  }

  void macroPlaysOnceWithoutLoopAndAgainWithLoop() {
    // Three macro lines, two with remarks, each logging its answer as one entry with its remark.
    WriteMacros("[m]\r\n(on)antenna on\r\nled red\r\n(off)antenna off\r\n\r\n");
    Recreate();
    QVERIFY(Child<QComboBox>("commandField")->findText("\"m\"") >= 0);
    Type("\"m\"");
    Send()->click();
    QCOMPARE(Send()->text(), QStringLiteral("Stop"));
    // A macro without Loop plays through and returns to Send Data by itself.
    QTRY_COMPARE_WITH_TIMEOUT(Send()->text(), QStringLiteral("Send Data"), 3000);
    const std::string once = "\\cf5 (on)\\cf1 P\\par\\pard\\cf5 \\cf1 D\\par\\pard\\cf5 (off)\\cf1 P\\par";
    QCOMPARE(Count(Doc(), once), 1);
    QTest::qWait(60);
    // One black colour word per answer and no more, so the macro played exactly once.
    QCOMPARE(Count(Doc(), "\\cf1 "), 3);  // nothing more is sent

    Child<QCheckBox>("loop")->setChecked(true);
    // Send with Loop checked plays the macro again and again until Send is pressed once more.
    Send()->click();  // the field still names the macro
    QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), once) >= 3, Doc().c_str(), 4000);
    Send()->click();
    QCOMPARE(Send()->text(), QStringLiteral("Send Data"));
    // A stopped macro resets the engine's macro index to -1.
    QCOMPARE(term_->Engine().MacroIndex(), -1);
  }

  void unknownOrEmptyMacroSendsNothing() {
    WriteMacros("[empty]\r\n\r\n");
    Recreate();
    const std::string before = sim_->ReceivedBytes();
    // An empty macro and an unknown name both end at once with Send Data, still go into the
    // history, and send no byte to the reader.
    for (const char* line : {"\"empty\"", "\"nosuch\""}) {
      Type(line);
      Send()->click();
      QCOMPARE(Send()->text(), QStringLiteral("Send Data"));
      QCOMPARE(Child<QComboBox>("historyList")->itemText(0), QString::fromLatin1(line));
    }
    QTest::qWait(40);
    QCOMPARE(sim_->ReceivedBytes(), before);
  }

  // A line that is only a remark sends nothing: a macro passes over it (its remark goes with the
  // next answer) instead of hanging on "Stop", and a loop of it does not start.
  void remarkOnlyLinesDoNotHangAMacroOrALoop() {
    // A remark-only line opens the macro and another closes it, around the one line that sends.
    WriteMacros("[m]\r\n(start)\r\nled red\r\n(only a remark)\r\n\r\n");
    Recreate();
    Type("\"m\"");
    Send()->click();
    QTRY_COMPARE_WITH_TIMEOUT(Send()->text(), QStringLiteral("Send Data"), 3000);
    QCOMPARE(term_->Engine().MacroIndex(), -1);
    // The opening remark goes with the answer to led red; the closing remark-only line has no
    // answer after it and adds no entry.
    QCOMPARE(Count(Doc(), "\\cf5 (start)\\cf1 D\\par"), 1);

    Child<QCheckBox>("loop")->setChecked(true);
    // Looping a remark-only line would repeat nothing, so the loop does not start and Send keeps
    // its label.
    Type("(nothing to repeat)");
    Send()->click();
    QCOMPARE(Send()->text(), QStringLiteral("Send Data"));
    QVERIFY(!term_->Engine().IsActive());
  }

  // Macro names and typed lines are single-byte text like the macro file: a name with a byte
  // above 7Fh is listed as such and plays.
  void macroWithLatin1NamePlays() {
    // The name holds byte E9h; the field lists it converted from Latin-1, the same way the typed
    // line is converted back.
    WriteMacros("[caf\xe9]\r\n(m)led red\r\n\r\n");
    Recreate();
    const QString quoted = QString::fromLatin1("\"caf\xe9\"");
    QVERIFY(Child<QComboBox>("commandField")->findText(quoted) >= 0);
    Type(quoted);
    Send()->click();
    QCOMPARE(Child<QComboBox>("historyList")->itemText(0), quoted);
    QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), "\\cf5 (m)\\cf1 D\\par") == 1, Doc().c_str(), 2000);
  }

  void resetLinesResetThroughTheShell() {
    // "reset" and "X" are both reset lines: each calls the shell once, and the reader ends up open
    // again.
    Type("reset");
    Send()->click();
    QCOMPARE(resets_, 1);
    Type("X");
    Send()->click();
    QCOMPARE(resets_, 2);
    QVERIFY(session_.IsOpen());
    sim_->ClearReceived();
    // The reset name with data goes to the reader; the simulator receiving any bytes shows it was
    // sent.
    Type("reset:00");  // with data it is an ordinary command
    Send()->click();
    QCOMPARE(resets_, 2);
    QTRY_VERIFY2_WITH_TIMEOUT(!sim_->ReceivedBytes().empty(), Doc().c_str(), 1000);
  }

  void macroStartingWithResetResetsAndPlaysOn() {
    // The first line x resets, the remark goes with the antenna on answer, and the reset inside
    // the macro resets once more before led red.
    WriteMacros("[boot]\r\nx\r\n(after reset)antenna on\r\nreset\r\nled red\r\n\r\n");
    Recreate();
    Type("\"boot\"");
    Send()->click();
    // The opening reset happens during the click, before the macro plays on.
    QCOMPARE(resets_, 1);
    QCOMPARE(Send()->text(), QStringLiteral("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(Send()->text(), QStringLiteral("Send Data"), 4000);
    QCOMPARE(resets_, 2);  // the reset inside the macro too
    // The remarked antenna on answer and the led red answer must follow one another, once.
    QCOMPARE(Count(Doc(), "\\cf5 (after reset)\\cf1 P\\par\\pard\\cf5 \\cf1 D\\par"), 1);
  }

  void loopingMacroOfResetsOnlyEnds() {
    // A macro made only of reset lines, played with Loop checked.
    WriteMacros("[r]\r\nx\r\nreset\r\n\r\n");
    Recreate();
    Child<QCheckBox>("loop")->setChecked(true);
    Type("\"r\"");
    Send()->click();  // would otherwise reset for ever without returning
    QCOMPARE(Send()->text(), QStringLiteral("Send Data"));
    // One reset for the first line and one for each line once more, then the loop ends and the
    // reader is open again.
    QCOMPARE(resets_, 3);  // the first line, then each line once more
    QVERIFY(session_.IsOpen());
  }

  void automaticSendFromHistory() {
    Type("antenna on");
    Send()->click();
    // A reader takes an ASCII command when the line goes quiet: wait for the answer first, as a
    // user does, or both commands arrive as one.
    QTRY_VERIFY2_WITH_TIMEOUT(ShownLines().count("P") == 1, Doc().c_str(), 2000);
    Type("led red");
    Send()->click();
    QTRY_VERIFY2_WITH_TIMEOUT(ShownLines().count("D") == 1, Doc().c_str(), 2000);
    auto* history = Child<QComboBox>("historyList");
    QCOMPARE(history->itemText(1), QStringLiteral("antenna on"));
    Child<QCheckBox>("automaticSend")->setChecked(true);
    // setCurrentIndex does not emit activated, which Qt emits only on user interaction, so the
    // test emits it by hand.
    history->setCurrentIndex(1);
    emit history->activated(1);
    QCOMPARE(Child<QComboBox>("commandField")->currentText(), QStringLiteral("antenna on"));
    // The chosen entry moves to the top of the history without being duplicated, and Automatic
    // Send sends it again, bringing a second P.
    QCOMPARE(history->itemText(0), QStringLiteral("antenna on"));
    QCOMPARE(history->count(), 2);
    QTRY_VERIFY2_WITH_TIMEOUT(ShownLines().count("P") == 2, Doc().c_str(), 2000);
  }

  void continuousReadIsCollectedByThePoll() {
    sim::SimConfig config;
    config.continuousReadIntervalMs = 15;
    // The reader is closed before its simulator is replaced by one that reads continuously every
    // 15 ms.
    term_->StopPolling();
    session_.Close(0);
    StartSim(config);
    OpenReader();
    Child<QPushButton>("contReadButton")->click();
    // The simulator's continuous read answer must arrive at least five times while the poll
    // collects it.
    QTRY_VERIFY2_WITH_TIMEOUT(Count(Doc(), "3A5C8101") >= 5, Doc().c_str(), 3000);
    Child<QPushButton>("stopContReadButton")->click();
    // The first wait lets answers already on their way arrive; the second shows that none follow
    // the stop.
    QTest::qWait(100);
    const int after = Count(Doc(), "3A5C8101");
    QTest::qWait(100);
    QCOMPARE(Count(Doc(), "3A5C8101"), after);
  }

  void pollTimerRunsOnlyWhileAReaderIsOpen() {
    QVERIFY(term_->IsPolling());
    // Right after an open, polling runs either as a timer or as a wait for the reader's next byte.
    QVERIFY(term_->PollTimerActive() || term_->WaitsForArrival());
    // A quiet line: no timer, a wait for the reader's next byte instead.
    QTRY_VERIFY(term_->WaitsForArrival());
    QVERIFY(!term_->PollTimerActive());
    // Polling stays on with the reader closed; only the timer goes, once the LED is back to Idle.
    CloseReader();
    QVERIFY(term_->IsPolling());
    // Once the LED has fallen back no timer is left running without a reader.
    QTRY_VERIFY(!term_->PollTimerActive());
    QCOMPARE(term_->Engine().Led(), LedIcon::Idle);
    // After 50 ms still no timer and no wait: nothing restarts itself without a reader.
    QTest::qWait(50);
    QVERIFY(!term_->PollTimerActive());
    QVERIFY(!term_->WaitsForArrival());
    OpenReader();
    QVERIFY(term_->PollTimerActive() || term_->WaitsForArrival());
    // Still polled: an answer, and unsolicited output, are collected.
    QTRY_VERIFY(term_->WaitsForArrival());
    Type(QStringLiteral("read userport"));
    Send()->click();
    QTRY_VERIFY(Count(Doc(), "\\pard") >= 1);
    QTRY_VERIFY(term_->WaitsForArrival());
    const size_t before = Doc().size();
    // Bytes the reader sends unasked must reach the log past the point it held before.
    sim_->InjectBytes("1234ABCD\r\n");
    QTRY_VERIFY(Doc().find("1234ABCD", before) != std::string::npos);
    QTRY_VERIFY(term_->WaitsForArrival());
    // Stopping polling ends both the timer and the wait.
    term_->StopPolling();
    QVERIFY(!term_->PollTimerActive());
    QVERIFY(!term_->WaitsForArrival());
    // A window made while no reader is open sets no timer.
    session_.Close(0);
    Recreate();
    QVERIFY(term_->IsPolling());
    QVERIFY(!term_->PollTimerActive());
    QVERIFY(!term_->WaitsForArrival());
  }

  void ledShowsArrivalsAndFallsBack() {
    auto* led = Child<QLabel>("led");
    QCOMPARE(led->pixmap().toImage(), LedPixmap(LedIcon::Idle).toImage());
    // With polling stopped the answer waits on the line; 60 ms gives the reader time to answer
    // before polling starts again.
    term_->StopPolling();  // tick by hand
    Type("antenna on");
    Send()->click();
    QTest::qWait(60);
    term_->StartPolling();
    // The LED shows Data for a few 10 ms ticks only: look after every event, not every 50 ms.
    bool sawData = false;
    // Each pass handles events for at most 1 ms, until the Data LED shows or one second has
    // passed.
    for (QDeadlineTimer deadline(1000); !sawData && !deadline.hasExpired();) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      sawData = term_->Engine().Led() == LedIcon::Data;
    }
    QVERIFY(sawData);
    QTRY_COMPARE_WITH_TIMEOUT(static_cast<int>(term_->Engine().Led()), static_cast<int>(LedIcon::Idle), 1000);
    // Once the LED is back to Idle, the label shows the Idle pixmap again.
    QCOMPARE(led->pixmap().toImage(), LedPixmap(LedIcon::Idle).toImage());
  }

  void binaryAddressedAnswerShowsNavyAddressAndRedLed() {
    // A binary reader with a prefix and station 01 puts the session in address mode 2.
    sim::SimConfig config;
    config.binary = true;
    config.prefix = true;
    config.stations = {0x01};
    term_->StopPolling();
    session_.Close(0);
    StartSim(config);
    OpenReader();
    QCOMPARE(GetAddressMode(session_.Device()), 2);
    // OpenReader started polling again; it is stopped so only the timed exchange logs, and logging
    // at once lets the checks after the click run without waiting.
    term_->StopPolling();
    Child<QCheckBox>("logTiming")->setChecked(true);  // the timed exchange logs at once
    Type("led green");
    Send()->click();
    QCOMPARE(static_cast<int>(term_->Engine().Led()), static_cast<int>(LedIcon::Addressed));
    // The station address 01 is shown in navy (\cf6) before the black answer bytes.
    QVERIFY2(Doc().find("\\cf6 01 \\cf1 ") != std::string::npos, Doc().c_str());
    QCOMPARE(ShownInColour(term_->LogView(), QColor(0, 0, 128)), QStringLiteral("01 |"));

    // Broadcast goes out to station FFh.
    Child<QCheckBox>("broadcast")->setChecked(true);
    sim_->ClearReceived();
    Send()->click();
    // With Broadcast checked, the bytes sent start with 02h FFh; rfind at position 0 tests for
    // that start.
    QVERIFY(sim_->ReceivedBytes().rfind(std::string("\x02\xFF", 2), 0) == 0);
  }

  void hiddenRemarksAreDropped() {
    Child<QCheckBox>("hideRemarks")->setChecked(true);
    Type("(hidden)led green");
    Send()->click();
    QTRY_VERIFY2_WITH_TIMEOUT(ShownLines().contains("D"), Doc().c_str(), 2000);
    // With Hide Remarks on, the remark is missing from the raw document too, not only from the
    // view.
    QVERIFY(Doc().find("hidden") == std::string::npos);
  }

  void debugTraceIsGrey() {
    auto* debug = Child<QCheckBox>("debugOutput");
    debug->setChecked(true);
    Type("antenna on");
    Send()->click();
    // Debug output shows the exchange in grey, marked with << and >>.
    QTRY_VERIFY_WITH_TIMEOUT(ShownInColour(term_->LogView(), QColor(128, 128, 128)).contains(QStringLiteral("<<")),
                             2000);
    QVERIFY(ShownInColour(term_->LogView(), QColor(128, 128, 128)).contains(QStringLiteral(">>")));
    debug->setChecked(false);
  }

  void logTimingWithAndWithoutAnswer() {
    Child<QCheckBox>("logTiming")->setChecked(true);
    // Checking Log Timing writes a blue notice to the log at once.
    QCOMPARE(ShownInColour(term_->LogView(), QColor(0, 0, 255)),
             QStringLiteral("Log Timing only works within the Terminal.|"));
    Type("antenna on");
    Send()->click();  // answered: the time in blue (the time from the command to its first answer byte, never negative)
    // The time goes in its own entry directly after the P answer, blue, in the "(n.nn ms)" form of
    // FormatResponseTime.
    QVERIFY2(QRegularExpression(QStringLiteral("\\\\cf1 P\\\\par\\\\pard\\\\cf5 \\\\cf3 \\(\\d+\\.\\d\\d ms\\)\\\\par"))
                .match(QString::fromStdString(Doc()))
                .hasMatch(),
            Doc().c_str());
    // With no card at station 01 the continuous read gets no answer, and a red message says so.
    sim_->SetCardPresent(0x01, false);
    Type("continuous read");  // no card in the field: no answer
    Send()->click();
    QVERIFY2(Doc().find("\\cf4 No answer received within timeout. Increase timeout.\\par") != std::string::npos,
             Doc().c_str());
  }

  void highspeedSelectSendsTheRateCode() {
    // Rate 1 is chosen; the highspeed select command sent must contain "h02".
    Child<QRadioButton>("rate1")->setChecked(true);
    sim_->ClearReceived();
    Child<QPushButton>("highspeedSelectButton")->click();
    QTRY_VERIFY2_WITH_TIMEOUT(sim_->ReceivedBytes().find("h02") != std::string::npos, Doc().c_str(), 1000);
  }

  void commandListFollowsOpenAndClose() {
    WriteMacros("[zz]\r\ns\r\n\r\n");
    Recreate();
    auto* field = Child<QComboBox>("commandField");
    QVERIFY(field->findText("select") >= 0);
    QVERIFY(field->findText("\"zz\"") >= 0);
    // The list is sorted and the double quote sorts before the letters, so the macro comes first.
    QCOMPARE(field->itemText(0), QStringLiteral("\"zz\""));  // sorted: the quote comes first
    for (const char* name : {"selectButton", "antennaOnButton", "contReadButton", "highspeedSelectButton",
                             "resetButton", "sendButton"})
      QVERIFY2(Child<QPushButton>(name)->isEnabled(), name);
    Child<QCheckBox>("debugOutput")->setChecked(true);
    Child<QCheckBox>("logTiming")->setChecked(true);
    Type("half typed");

    CloseReader();
    // Closing leaves only the typed text in the field, disables every reader button and clears
    // Debug Output and Log Timing.
    QCOMPARE(field->count(), 1);
    QCOMPARE(field->currentText(), QStringLiteral("half typed"));
    for (const char* name : {"selectButton", "antennaOnButton", "antennaOffButton", "contReadButton",
                             "stopContReadButton", "highspeedSelectButton", "resetButton", "sendButton"})
      QVERIFY2(!Child<QPushButton>(name)->isEnabled(), name);
    QVERIFY(!Child<QCheckBox>("debugOutput")->isChecked());
    QVERIFY(!Child<QCheckBox>("logTiming")->isChecked());
    OpenReader();
    QVERIFY(field->findText("select") >= 0);
  }

  void terminalSectionRoundTrip() {
    Child<QCheckBox>("broadcast")->setChecked(true);
    Child<QCheckBox>("hideRemarks")->setChecked(true);
    Child<QCheckBox>("timeStamps")->setChecked(true);
    Child<QRadioButton>("rate2")->setChecked(true);
    std::string file;
    CSettingsArchive store = CSettingsArchive::ForStoring(file);
    term_->Serialize(store);
    // Serializing the window writes just the [Terminal] section, in the same text
    // WriteTerminalSection gives.
    QCOMPARE(QString::fromStdString(file),
             QStringLiteral("[Terminal]\r\nLogTiming = 0\r\nDebugOutput = 0\r\nBroadcast = 1\r\nLoop = 0\r\n"
                            "HideRemarks = 1\r\nAutomaticSend = 0\r\nHighSpeedSelect = 2\r\nLogLimit = 200000\r\n"
                            "TimeStamps = 1\r\n\r\n"));
    Child<QCheckBox>("broadcast")->setChecked(false);
    Child<QCheckBox>("hideRemarks")->setChecked(false);
    Child<QCheckBox>("timeStamps")->setChecked(false);
    Child<QRadioButton>("rate0")->setChecked(true);
    // The boxes are changed first, so loading must set each one back.
    CSettingsArchive load = CSettingsArchive::ForLoading(file);
    term_->Serialize(load);
    QVERIFY(Child<QCheckBox>("broadcast")->isChecked());
    QVERIFY(Child<QCheckBox>("hideRemarks")->isChecked());
    QVERIFY(Child<QCheckBox>("timeStamps")->isChecked());
    QVERIFY(term_->Engine().log.TimeStamps());  // the loaded box also stamps the log
    QVERIFY(Child<QRadioButton>("rate2")->isChecked());

    // Rate 7 falls back to rate 0, Loop is set, and the keys this text lacks leave their boxes
    // checked.
    const std::string seven = "[Terminal]\r\nHighSpeedSelect = 7\r\nLoop = 1\r\n\r\n";
    CSettingsArchive load7 = CSettingsArchive::ForLoading(seven);
    term_->Serialize(load7);
    QVERIFY(Child<QRadioButton>("rate0")->isChecked());
    QVERIFY(Child<QCheckBox>("loop")->isChecked());
    QVERIFY(Child<QCheckBox>("broadcast")->isChecked());  // missing keys leave the box alone
    QVERIFY(Child<QCheckBox>("timeStamps")->isChecked());
  }

  void timeStampsStartEveryEntry() {
    auto* stamps = Child<QCheckBox>("timeStamps");
    QCOMPARE(stamps->text(), QStringLiteral("Time &Stamps"));
    stamps->setChecked(true);
    Type("(first)led green");
    Send()->click();
    // In the raw document the stamp stands after the green remark word and before the remark.
    const std::regex stamped(R"(\\pard\\cf5 \d\d:\d\d:\d\d\.\d\d\d \(first\)\\cf1 D\\par)");
    QTRY_VERIFY2_WITH_TIMEOUT(std::regex_search(Doc(), stamped), Doc().c_str(), 2000);
    if (const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
      term_->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/terminal_time_stamps.png"));
    }
    // The view shows stamp, remark and answer on one line.
    const QRegularExpression shown(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d \\(first\\)D$"));
    QVERIFY(ShownLines().filter(shown).size() == 1);
    stamps->setChecked(false);
    // Logged directly after the box is cleared: no stamp.
    term_->LogAnswer("plain", false, ColourBlack);
    QVERIFY(Doc().find("\\pard\\cf5 \\cf1 plain\\par") != std::string::npos);
  }

  // The terminal records the exchange of the reader it works with, from the open on; Save Trace
  // writes it as the hex dump, and Clear View starts it afresh with the log.
  void saveTraceWritesTheExchange() {
    // The recorder is held by reference, so the checks below see it change.
    const TraceRecorder& recorder = term_->Engine().recorder;
    QVERIFY(!recorder.Records().empty());
    QVERIFY(recorder.Records().front().direction == TraceDirection::Out);  // the open's probe
    // Clear View empties the recorder as well as the log.
    Child<QPushButton>("clearViewButton")->click();
    QVERIFY(recorder.Empty());
    Type("v");
    Send()->click();
    QTRY_VERIFY_WITH_TIMEOUT(Doc().find("Gimlet 2.x") != std::string::npos, 2000);
    const QString path = dir_.path() + "/trace.txt";
    QVERIFY(term_->LogView()->SaveTraceTo(path));
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // One outgoing and one incoming record, each a direction letter, a time to the microsecond,
    // offset 000000 with the bytes in hex, then a blank line.
    const std::regex exchange(
        R"(^O \d\d:\d\d:\d\d\.\d{6}\n000000 76\n\nI \d\d:\d\d:\d\d\.\d{6}\n)"
        R"(000000 47 69 6D 6C 65 74 20 32 2E 78 0D 0A\n\n$)");
    QVERIFY2(std::regex_match(saved, exchange), saved.c_str());
    // A path in a folder that does not exist makes saving fail with false.
    QVERIFY(!term_->LogView()->SaveTraceTo(dir_.path() + "/no/such/folder/trace.txt"));

    // The log's menu offers Save Trace beside Save Log, only while something is recorded.
    const auto menuActions = [this] {
      QStringList shown;
      QTimer::singleShot(0, this, [&shown] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
          for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) shown << action->text() + (action->isEnabled() ? "" : " (off)");
          }
          menu->close();
        }
      });
      QWidget* viewport = term_->LogView()->viewport();
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(viewport, &event);
      return shown.mid(shown.size() - 2);
    };
    QCOMPARE(menuActions(), QStringList({QStringLiteral("Save Log..."), QStringLiteral("Save Trace...")}));
    Child<QPushButton>("clearViewButton")->click();
    // Once Clear View has emptied the recorder, Save Trace is still listed but disabled.
    QCOMPARE(menuActions(), QStringList({QStringLiteral("Save Log..."), QStringLiteral("Save Trace... (off)")}));
  }

  void keywordFromTheListGetsAColonWhenItTakesData() {
    auto* field = Child<QComboBox>("commandField");
    // A keyword that takes data gets a colon once chosen from the list; select takes none and
    // stays as it is.
    for (const auto& [keyword, shown] : {std::pair{"read block", "read block:"}, std::pair{"select", "select"}}) {
      const int index = field->findText(QString::fromLatin1(keyword));
      QVERIFY(index >= 0);
      field->setCurrentIndex(index);
      emit field->activated(index);
      QTRY_COMPARE(field->currentText(), QString::fromLatin1(shown));
    }
  }

  void macroButtonReplacesTheTableAndWritesTheFile() {
    // The hook stands in for the editor dialog: it changes the table it gets, and returning true
    // keeps the change and writes the macro file.
    term_->runMacroEditor = [](MacroTable& table) {
      table["new"] = {"antenna on"};
      return true;
    };
    Child<QPushButton>("macroButton")->click();
    QVERIFY(Child<QComboBox>("commandField")->findText("\"new\"") >= 0);
    // The file written and loaded again holds just the new macro.
    QCOMPARE(LoadMacroFile(term_->MacroFilePath()).table, (MacroTable{{"new", {"antenna on"}}}));
    term_->runMacroEditor = [](MacroTable& table) {
      table.clear();
      return false;  // Cancel
    };
    Child<QPushButton>("macroButton")->click();
    // After Cancel the engine still holds one macro: the table the hook cleared is not taken.
    QCOMPARE(term_->Engine().macros.size(), size_t{1});
  }

  void unreadableMacroFileIsReportedAndNeverOverwritten() {
    // A macro file that exists but cannot be read: a folder of that name here.
    const QString path = dir_.path() + "/unreadable.mac";
    // A folder takes the macro file's name, so the file exists but cannot be read as one.
    QVERIFY(QDir().mkpath(path + "/inside"));
    ReaderSession session;
    // A window over its own session, never opened, so only the macro handling is at work.
    CDialogTerminal terminal(session, [] {}, path.toStdString());
    QVERIFY(terminal.LogView()->toPlainText().contains(QStringLiteral("could not be read")));
    terminal.runMacroEditor = [](MacroTable& table) {
      table["new"] = {"select"};
      return true;
    };
    terminal.findChild<QPushButton*>("macroButton")->click();
    // Saving after the edit is refused: the folder is still in place and the log says the macros
    // were not saved.
    QVERIFY(QFileInfo(path + "/inside").isDir());  // nothing replaced it
    QVERIFY(terminal.LogView()->toPlainText().contains(QStringLiteral("Macros not saved")));
  }

  void saveLogWritesTheDocument() {
    // Colour 3 is written as \cf4, and the braces are escaped in the document.
    term_->LogAnswer("x{y}", false, 3);
    const QString path = dir_.path() + "/log.rtf";
    QVERIFY(term_->LogView()->SaveLogTo(path));
    std::ifstream in(path.toStdString(), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The saved file is byte for byte the document.
    QCOMPARE(saved, Doc());
    QVERIFY(saved.find("\\cf4 x\\{y\\}\\par}") != std::string::npos);
  }

  // The view drops the lines the log dropped and shows the same as a view made afresh, whether
  // it saw every trim or several trims happened between two updates.
  void logViewFollowsTheLogLimit() {
    // Polling is stopped so only the test's entries reach the log, with a limit of 50.
    term_->StopPolling();
    TerminalLog& log = term_->Engine().log;
    log.SetLimit(50);
    CTerminalLogView* view = term_->LogView();
    for (int i = 0; i < 400; ++i) {
      const std::string n = std::to_string(i);
      // Every ninth entry spans two lines and every fourth is red.
      log.LogAnswer(i % 9 == 0 ? "A" + n + "\r\nB" + n : "E" + n, false, i % 4 == 0 ? ColourRed : ColourBlack);
      // The view renders now and then, but not between entries 250 and 330, so several trims
      // happen between two renders.
      if (i % 3 == 0 && (i < 250 || i > 330)) view->Render(log);
    }
    view->Render(log);
    QVERIFY(log.Trims() > 5);
    // A view that renders the log once is the reference for the one that followed every step.
    CTerminalLogView fresh;
    fresh.Render(log);
    QCOMPARE(view->toPlainText(), fresh.toPlainText());
    QCOMPARE(ShownInColour(view, Qt::red), ShownInColour(&fresh, Qt::red));
    const QStringList lines = view->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.first(), QStringLiteral("%1 earlier entries were dropped.").arg(log.DroppedEntries()));
    QCOMPARE(lines.last(), QStringLiteral("E399"));
    // The second entry "E1" must be gone from the view.
    QVERIFY(!view->toPlainText().contains(QStringLiteral("E1\n")));
    // At most the 50 kept entries, a second line for each ninth, and a few more for the remark
    // line.
    QVERIFY(lines.size() <= 50 + 50 / 9 + 3);
    // Save Log writes what is kept.
    const QString path = dir_.path() + "/kept.rtf";
    QVERIFY(view->SaveLogTo(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll().toStdString(), log.Document());
  }

  void clearViewEmptiesTheLog() {
    term_->LogAnswer("gone", false, 0);
    QVERIFY(term_->LogView()->toPlainText().contains(QStringLiteral("gone")));
    Child<QPushButton>("clearViewButton")->click();
    QCOMPARE(Doc(), std::string(kInitialLogDocument));
    QVERIFY(term_->LogView()->toPlainText().isEmpty());
    term_->LogAnswer("new", false, 0);
    QCOMPARE(term_->LogView()->toPlainText(), QStringLiteral("new"));
  }

  // The log view selects and copies what it shows, keeps its context menu entries and follows
  // the end of the log.
  void logViewSelectsCopiesAndFollowsTheEnd() {
    term_->StopPolling();
    CTerminalLogView* view = term_->LogView();
    term_->LogAnswer("red one", false, ColourRed);
    term_->LogAnswer("blue two", false, ColourBlue);
    // The third entry holds a control byte 01h, which the view shows as U+2401.
    term_->LogAnswer(std::string(40, 'w') + " " + std::string(40, 'v') + " \x01 end", false, ColourGreen);
    QCoreApplication::processEvents();
    if (const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
      term_->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/terminal_log_colours.png"));
    }
    const QString third = QString(40, QLatin1Char('w')) + " " + QString(40, QLatin1Char('v')) + " " + QChar(0x2401) + " end";
    QCOMPARE(ShownInColour(view, Qt::red), QStringLiteral("red one|"));
    QCOMPARE(ShownInColour(view, QColor(0, 0, 255)), QStringLiteral("blue two|"));

    // Select All and Ctrl+C put the whole text on the clipboard.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("red one\nblue two\n") + third);

    // A drag across the first line selects just that line.
    const int y = CTerminalLogView::kMargin + view->fontMetrics().lineSpacing() / 2;
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(1, y));
    // The move is built by hand so it carries the held left button.
    QMouseEvent move(QEvent::MouseMove, QPointF(view->viewport()->width() - 2, y), view->viewport()->mapToGlobal(QPointF(view->viewport()->width() - 2, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, QPoint(view->viewport()->width() - 2, y));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("red one"));
    if (const QByteArray dir = qgetenv("QUILLON_SCREENSHOT_DIR"); !dir.isEmpty()) {
      view->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/terminal_log_selection.png"));
    }

    // The context menu offers copying, selecting all and saving the log and the trace.
    QStringList entries;
    // The timer fires inside the menu's event loop, collects the entries without their '&' and
    // closes the popup.
    QTimer::singleShot(0, view, [&entries, view] {
      for (QMenu* popup : view->findChildren<QMenu*>()) {
        for (QAction* action : popup->actions()) {
          if (!action->isSeparator()) entries << action->text().remove(QLatin1Char('&'));
        }
        popup->close();
      }
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), view->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(view->viewport(), &menuEvent);
    QCOMPARE(entries, QStringList({"Copy", "Select All", "Save Log...", "Save Trace..."}));

    // Many lines later the last one is in view.
    for (int i = 0; i < 300; ++i) term_->LogAnswer("line " + std::to_string(i), false, ColourBlack);
    QScrollBar* bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(view->toPlainText().endsWith(QStringLiteral("\nline 299")));

    // A drag held below the text scrolls the view and the selection follows it down.
    bar->setValue(0);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, QPoint(1, y));
    const QPointF below(5, view->viewport()->height() + 20);
    QMouseEvent drag(QEvent::MouseMove, below, view->viewport()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drag);
    // At least 30 steps of scrolling must happen while the drag is held.
    QTRY_VERIFY_WITH_TIMEOUT(bar->value() >= 30, 5000);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, below.toPoint());
    const int stoppedAt = bar->value();
    QTest::qWait(200);
    // After the release the scroll bar stays where it stopped.
    QCOMPARE(bar->value(), stoppedAt);  // the release ends the scrolling
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    const QString dragged = QApplication::clipboard()->text();
    QVERIFY2(dragged.startsWith(QStringLiteral("red one\nblue two\n")) && dragged.contains(QStringLiteral("\nline 27\n")),
             qPrintable(dragged.left(200)));
  }
};

// The macro editor's window: messages, focus, lists.
class MacroDefinitionsTest : public QObject {
  Q_OBJECT
 private slots:
  void rulesMessagesAndFocus() {
    QStringList errors;
    // The hook points at this test's list only while the test runs.
    const auto savedShowError = CMacroDefinitions::showError;
    struct Restore {
      decltype(CMacroDefinitions::showError) saved;
      ~Restore() { CMacroDefinitions::showError = saved; }
    } restore{savedShowError};
    CMacroDefinitions::showError = [&](QWidget*, const QString& text) { errors << text; };
    // Macros b and a: the list sorts them and selects a.
    CMacroDefinitions dialog({{"b", {"s", "x"}}, {"a", {}}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* name = dialog.findChild<QLineEdit*>("macroName");
    auto* command = dialog.findChild<QLineEdit*>("commandLine");
    auto* macros = dialog.findChild<QListWidget*>("macroList");
    auto* lines = dialog.findChild<QListWidget*>("commandList");
    auto button = [&](const char* n) { return dialog.findChild<QPushButton*>(n); };
    QCOMPARE(macros->count(), 2);
    QCOMPARE(macros->currentItem()->text(), QStringLiteral("a"));
    QCOMPARE(name->text(), QStringLiteral("a"));
    QVERIFY(!button("modifyCommand")->isEnabled());

    macros->setCurrentRow(1);
    QCOMPARE(name->text(), QStringLiteral("b"));
    QCOMPARE(lines->count(), 2);
    QCOMPARE(command->text(), QStringLiteral("s"));
    QVERIFY(!button("upButton")->isEnabled());
    QVERIFY(button("downButton")->isEnabled());

    // "A" clashes with the existing "a", so names compare without case; the refusal keeps focus on
    // the name and the typed command.
    name->setText("A");
    command->setText("led red");
    button("addMacro")->click();
    QCOMPARE(errors, QStringList{"Macro already exists or macro name is empty!"});
    QVERIFY(name->hasFocus());
    QCOMPARE(command->text(), QStringLiteral("led red"));  // a refusal keeps what was typed
    name->setText("a");
    // Renaming b to a is refused with the same message.
    button("modifyMacro")->click();  // b renamed onto a: refused
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.last(), QStringLiteral("Macro already exists or macro name is empty!"));

    command->setText("read block:01");
    // The new command goes after the selected line s, at the end, and is selected; focus returns
    // to the command field.
    button("addCommand")->click();
    QVERIFY(command->hasFocus());
    QCOMPARE(lines->count(), 3);
    QCOMPARE(lines->currentItem()->text(), QStringLiteral("read block:01"));
    // Up moves the new line from row 2 to row 1 and keeps it selected.
    button("upButton")->click();
    QCOMPARE(lines->item(1)->text(), QStringLiteral("read block:01"));
    QCOMPARE(lines->currentRow(), 1);

    name->setText("c");
    button("addMacro")->click();
    QCOMPARE(macros->currentItem()->text(), QStringLiteral("c"));
    QCOMPARE(lines->count(), 0);
    QVERIFY(command->text().isEmpty());
    // Deleting from the new empty macro c adds no message.
    button("deleteCommand")->click();  // disabled for the user; the model refuses as well
    QCOMPARE(errors.size(), 2);
    // a and c are empty and b has the moved line between s and x.
    QCOMPARE(dialog.Table(), (MacroTable{{"a", {}}, {"b", {"s", "read block:01", "x"}}, {"c", {}}}));
  }
};

int main(int argc, char** argv) {
  // The offscreen platform is used unless the environment names one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int status = 0;
  {
    MacroDefinitionsTest t;
    // Both test objects run, macro dialog first, and their results are OR-ed, so any failure gives
    // a nonzero exit status.
    status |= QTest::qExec(&t, argc, argv);
  }
  {
    TerminalWindowTest t;
    status |= QTest::qExec(&t, argc, argv);
  }
  return status;
}

#include "test_terminal_window.moc"
