/*
 * Builds and drives a non-modal terminal tool window for a reader. Its buttons, check boxes and
 * command line hand each action to engine_. Sync then copies the engine's state back into the
 * widgets (the Send/Stop caption, LED, history, options and log) and calls Reschedule. Ticks are
 * single-shot: OnTick stops the timer, runs engine_.Tick and lets Sync choose the next wake-up,
 * either a 10 ms timer or a socket notifier that fires when a quiet line receives data. Macros
 * load from macroFilePath_ at construction and are written back after an accepted edit only if
 * that file could be read.
 */
#include "terminal/dialog_terminal.h"

#include <QSocketNotifier>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/wait_cursor.h"
#include "app/reader_session.h"
#include "app/settings_format.h"
#include "terminal/led_icons.h"
#include "terminal/macro_definitions.h"
#include "terminal/terminal_log_view.h"
#include "terminal/terminal_vocabulary.h"

namespace {
// This is the tick interval while the line is busy. A quiet line waits on a socket notifier
// instead.
constexpr int kPollMs = 10;

QPushButton* MakeButton(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Auto-default is turned off on every button, so only send_, made the default in BuildControls,
  // reacts to Enter.
  button->setAutoDefault(false);
  return button;
}

QCheckBox* MakeCheck(const QString& text, const char* name, QWidget* parent) {
  auto* box = new QCheckBox(text, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Lines, macro names and history are single-byte text, as the macro file and the reader have them.
QString Latin1(const std::string& bytes) {
  // Each byte becomes one character, matching toLatin1 on the way back in OnSendData.
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool LessIgnoringCase(const QString& a, const QString& b) {
  const int c = a.compare(b, Qt::CaseInsensitive);
  // Orders case-insensitively with a case-sensitive tiebreak, so the order is strict. "ABC" and
  // "abc" are equal when case is ignored, and "ABC" sorts first.
  return c != 0 ? c < 0 : a < b;
}

}  // namespace

CDialogTerminal::CDialogTerminal(ReaderSession& session, std::function<void()> resetReader,
                                 std::string macroFilePath, QWidget* parent)
    : QDialog(parent, Qt::Tool), engine_(session, std::move(resetReader)), macroFilePath_(std::move(macroFilePath)) {
  setObjectName(QStringLiteral("terminal"));
  setWindowTitle(QStringLiteral("Terminal"));
  setModal(false);
  BuildControls();
  SetToolTips();

  // The macros are loaded before RefreshCommandList, so their names are already in the command
  // list.
  MacroFileLoad macroFile = LoadMacroFile(macroFilePath_);
  engine_.macros = std::move(macroFile.table);
  macroFileReadable_ = macroFile.readable;
  RefreshCommandList();
  // 848 kBaud (index 3) is the default in both the radio group and the engine.
  rates_[3]->setChecked(true);
  engine_.options.highSpeedSelect = 3;
  led_->setPixmap(LedPixmap(LedIcon::Idle));
  log_->SetLog(&engine_.log);
  log_->SetTrace(&engine_.recorder);
  // An unreadable file is reported in the log rather than failing construction.
  if (!macroFileReadable_) {
    LogAnswer("The macro file " + macroFilePath_ + " could not be read (" + macroFile.error +
                  "); macro changes will not be saved over it.",
              false, ColourRed);
  }

  // This is a replaceable function. The default runs the macro dialog on the table it is given and
  // writes the result back only when the dialog is accepted.
  runMacroEditor = [this](MacroTable& table) {
    CMacroDefinitions editor(table, this);
    if (editor.exec() != QDialog::Accepted) return false;
    table = editor.Table();
    return true;
  };

  // The timer is single-shot, so each tick must be started afresh by Reschedule. The precise type
  // keeps 10 ms close to 10 ms.
  pollTimer_.setSingleShot(true);
  pollTimer_.setTimerType(Qt::PreciseTimer);
  connect(&pollTimer_, &QTimer::timeout, this, &CDialogTerminal::OnTick);

  // At its minimum size every control, Send Data and a few log lines show without scrolling.
  // By default a binary answer of 16 bytes ("XX " each) fits on one log line.
  const QSize smallest = findChild<QScrollArea*>()->widget()->minimumSizeHint();
  setMinimumSize(smallest);
  // Width of sixteen "0F " groups plus the frame, the margins, a scroll bar and 16 pixels of
  // slack.
  const int answerLine = log_->fontMetrics().horizontalAdvance(QStringLiteral("0F ").repeated(16)) +
                         2 * log_->frameWidth() + CTerminalLogView::kMargin * 2 +
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
  // The window takes the widest of the three widths and is at least 560 pixels tall.
  resize(std::max({smallest.width(), sizeHint().width(), answerLine}), std::max(smallest.height(), 560));
}

CDialogTerminal::~CDialogTerminal() { pollTimer_.stop(); }

void CDialogTerminal::BuildControls() {
  // The controls sit in a scroll area, so a screen too small for the window can still reach them.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Being resizable, the content grows with the window, and scroll bars appear only below its
  // minimum size.
  scroll->setWidgetResizable(true);
  auto* content = new QWidget(scroll);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  auto* root = new QVBoxLayout(content);
  root->setContentsMargins(4, 4, 4, 4);
  root->setSpacing(4);

  // Quick commands.
  auto* quick = new QGridLayout;
  quick->setSpacing(3);
  select_ = MakeButton(QStringLiteral("Select"), "selectButton", this);
  contRead_ = MakeButton(QStringLiteral("Cont. Read"), "contReadButton", this);
  stopContRead_ = MakeButton(QStringLiteral("Stop C. Read"), "stopContReadButton", this);
  antennaOn_ = MakeButton(QStringLiteral("Antenna On"), "antennaOnButton", this);
  antennaOff_ = MakeButton(QStringLiteral("Antenna Off"), "antennaOffButton", this);
  reset_ = MakeButton(QStringLiteral("Reset"), "resetButton", this);
  quick->addWidget(select_, 0, 0);
  quick->addWidget(contRead_, 0, 1);
  quick->addWidget(stopContRead_, 0, 2);
  quick->addWidget(antennaOn_, 1, 0);
  quick->addWidget(antennaOff_, 1, 1);
  quick->addWidget(reset_, 1, 2);
  root->addLayout(quick);

  // Highspeed Select.
  highspeedGroup_ = new QGroupBox(QStringLiteral("Highspeed Select"), this);
  highspeedGroup_->setObjectName(QStringLiteral("highspeedGroup"));
  auto* rates = new QGridLayout(highspeedGroup_);
  rates->setContentsMargins(6, 2, 6, 4);
  rates->setHorizontalSpacing(6);
  rates->setVerticalSpacing(0);
  const QString rateTexts[4] = {QStringLiteral("&106"), QStringLiteral("&212"), QStringLiteral("&424"),
                                QStringLiteral("&848 kBaud")};
  // Each radio button writes its index to the engine only when it becomes checked, so the button
  // being unchecked changes nothing.
  for (int i = 0; i < 4; ++i) {
    rates_[i] = new QRadioButton(rateTexts[i], highspeedGroup_);
    rates_[i]->setObjectName(QStringLiteral("rate%1").arg(i));
    connect(rates_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) engine_.options.highSpeedSelect = i;
    });
  }
  highspeedSelect_ = MakeButton(QStringLiteral("Select"), "highspeedSelectButton", highspeedGroup_);
  rates->addWidget(rates_[0], 0, 0);
  rates->addWidget(rates_[1], 0, 1);
  rates->addWidget(rates_[2], 0, 2);
  // 848 kBaud spans two columns, leaving the third for the Select button.
  rates->addWidget(rates_[3], 1, 0, 1, 2);
  rates->addWidget(highspeedSelect_, 1, 2);
  root->addWidget(highspeedGroup_);

  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  root->addWidget(separator);

  // Command line.
  auto* commandLabel = new QLabel(QStringLiteral("&Command:Data"), this);
  command_ = new QComboBox(this);
  command_->setObjectName(QStringLiteral("commandField"));
  command_->setEditable(true);
  // Typed text is never added to the list; only RefreshCommandList fills it.
  command_->setInsertPolicy(QComboBox::NoInsert);
  command_->setCompleter(nullptr);  // typed raw commands must stay as typed
  command_->setMaxVisibleItems(20);
  command_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  command_->setMinimumContentsLength(8);
  commandLabel->setBuddy(command_);
  root->addWidget(commandLabel);
  root->addWidget(command_);

  auto* remarksRow = new QHBoxLayout;
  hideRemarks_ = MakeCheck(QStringLiteral("Hide &Remarks"), "hideRemarks", this);
  macro_ = MakeButton(QStringLiteral("Macro"), "macroButton", this);
  remarksRow->addWidget(hideRemarks_);
  remarksRow->addStretch();
  remarksRow->addWidget(macro_);
  root->addLayout(remarksRow);

  // History.
  auto* historyLabel = new QLabel(QStringLiteral("&History"), this);
  history_ = new QComboBox(this);
  history_->setObjectName(QStringLiteral("historyList"));
  history_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  history_->setMinimumContentsLength(8);
  historyLabel->setBuddy(history_);
  root->addWidget(historyLabel);
  root->addWidget(history_);
  auto* historyRow = new QHBoxLayout;
  automaticSend_ = MakeCheck(QStringLiteral("&Automatic Send"), "automaticSend", this);
  clearHistory_ = MakeButton(QStringLiteral("Clear"), "clearHistoryButton", this);
  historyRow->addWidget(automaticSend_);
  historyRow->addStretch();
  historyRow->addWidget(clearHistory_);
  root->addLayout(historyRow);

  // Options.
  auto* options = new QGridLayout;
  options->setHorizontalSpacing(6);
  options->setVerticalSpacing(2);
  debugOutput_ = MakeCheck(QStringLiteral("&Debug Output"), "debugOutput", this);
  logTiming_ = MakeCheck(QStringLiteral("Log &Timing"), "logTiming", this);
  broadcast_ = MakeCheck(QStringLiteral("&Broadcast"), "broadcast", this);
  timeStamps_ = MakeCheck(QStringLiteral("Time &Stamps"), "timeStamps", this);
  options->addWidget(debugOutput_, 0, 0);
  options->addWidget(logTiming_, 0, 1);
  options->addWidget(broadcast_, 1, 0);
  options->addWidget(timeStamps_, 1, 1);
  options->setColumnStretch(2, 1);
  root->addLayout(options);

  // Sending.
  auto* sendRow = new QHBoxLayout;
  send_ = MakeButton(QStringLiteral("Send Data"), "sendButton", this);
  // send_ is the only default button, so Enter in the command field sends.
  send_->setAutoDefault(true);
  send_->setDefault(true);
  loop_ = MakeCheck(QStringLiteral("&Loop"), "loop", this);
  clearView_ = MakeButton(QStringLiteral("Clear View"), "clearViewButton", this);
  led_ = new QLabel(this);
  led_->setObjectName(QStringLiteral("led"));
  led_->setFixedSize(kLedSize, kLedSize);
  sendRow->addWidget(send_);
  sendRow->addWidget(loop_);
  sendRow->addStretch();
  sendRow->addWidget(clearView_);
  sendRow->addWidget(led_);
  root->addLayout(sendRow);

  log_ = new CTerminalLogView(this);
  log_->setObjectName(QStringLiteral("log"));
  // A few log lines always show, whatever the window's size.
  log_->setMinimumHeight(log_->fontMetrics().lineSpacing() * 4 + 2 * log_->frameWidth() + 8);
  // Stretch 1 gives the log all the spare height.
  root->addWidget(log_, 1);

  connect(send_, &QPushButton::clicked, this, &CDialogTerminal::OnSendData);
  connect(select_, &QPushButton::clicked, this, [this] { OnQuickCommand("select"); });
  connect(contRead_, &QPushButton::clicked, this, [this] { OnQuickCommand("continuous read"); });
  // Stop C. Read is sent as the quick command named ".".
  connect(stopContRead_, &QPushButton::clicked, this, [this] { OnQuickCommand("."); });
  connect(antennaOn_, &QPushButton::clicked, this, [this] { OnQuickCommand("antenna on"); });
  connect(antennaOff_, &QPushButton::clicked, this, [this] { OnQuickCommand("antenna off"); });
  connect(reset_, &QPushButton::clicked, this, &CDialogTerminal::OnReset);
  connect(highspeedSelect_, &QPushButton::clicked, this, &CDialogTerminal::OnHighspeedSelect);
  connect(history_, qOverload<int>(&QComboBox::activated), this, &CDialogTerminal::OnHistoryActivated);
  connect(command_, qOverload<int>(&QComboBox::activated), this, &CDialogTerminal::OnCommandActivated);
  connect(clearHistory_, &QPushButton::clicked, this, [this] {
    engine_.ClearHistory();
    Sync();
  });
  connect(clearView_, &QPushButton::clicked, this, [this] {
    engine_.ClearView();
    Sync();
  });
  connect(macro_, &QPushButton::clicked, this, &CDialogTerminal::OnMacro);
  connect(hideRemarks_, &QCheckBox::toggled, this, [this](bool on) { engine_.options.hideRemarks = on; });
  connect(automaticSend_, &QCheckBox::toggled, this, [this](bool on) { engine_.options.automaticSend = on; });
  connect(broadcast_, &QCheckBox::toggled, this, [this](bool on) { engine_.options.broadcast = on; });
  connect(timeStamps_, &QCheckBox::toggled, this, [this](bool on) { engine_.TimeStampsChanged(on); });
  // Checking Loop only sets the flag. Unchecking goes through the engine, which can end a running
  // loop, and then refreshes the caption.
  connect(loop_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      engine_.options.loop = true;
    } else {
      engine_.LoopUnchecked();
      Sync();
    }
  });
  connect(debugOutput_, &QCheckBox::toggled, this, [this](bool on) { engine_.DebugOutputChanged(on); });
  // Sync follows because the engine's log may have changed.
  connect(logTiming_, &QCheckBox::toggled, this, [this](bool on) {
    engine_.LogTimingChanged(on);
    Sync();
  });
}

void CDialogTerminal::SetToolTips() {
  select_->setToolTip(QStringLiteral("Select a single card in the antenna field."));
  antennaOn_->setToolTip(QStringLiteral("Switches on the antenna field."));
  antennaOff_->setToolTip(QStringLiteral("Switches off the antenna field."));
  reset_->setToolTip(QStringLiteral("Resets the reader."));
  contRead_->setToolTip(QStringLiteral("Starts the continuous read mode."));
  stopContRead_->setToolTip(QStringLiteral("Stops the continuous read mode."));
  highspeedSelect_->setToolTip(QStringLiteral(
      "Select a single card in the antenna field and uses 256 byte frame size with high baud rates."));
  // The overflow marker in the trace is a single "&" (tool tip sources double it to escape the
  // mnemonic prefix; a Qt tool tip shows the text as it stands).
  debugOutput_->setToolTip(QStringLiteral(
      "Enables/Disables debug output. \">>\" denotes output. \"<<\" denotes input. \"&\" denotes a buffer "
      "overflow."));
  logTiming_->setToolTip(QStringLiteral("Enables/Disables Log Timing. Only works within the Terminal."));
  send_->setToolTip(QStringLiteral("Send the command with data to the reader."));
  clearView_->setToolTip(QStringLiteral("Empties view."));
  broadcast_->setToolTip(QStringLiteral("Uses Station ID FFh to broadcast all readers."));
  timeStamps_->setToolTip(QStringLiteral("Starts every log entry with the local time."));
  led_->setToolTip(QStringLiteral("The LED indicates incoming data."));
  clearHistory_->setToolTip(QStringLiteral("Clears the sent history."));
  loop_->setToolTip(QStringLiteral("Sends the command and data as long as the loop sending is stopped."));
  automaticSend_->setToolTip(QStringLiteral("Sends the command and data immediately after selecting from history."));
  hideRemarks_->setToolTip(QStringLiteral("Hides the remarks in the view area."));
  macro_->setToolTip(QStringLiteral("Define macros."));
}

void CDialogTerminal::StopPolling() {
  polling_ = false;
  pollTimer_.stop();
  // The notifier is dropped too, so no arrival can start a tick while polling is off.
  arrival_.reset();
}

void CDialogTerminal::StartPolling() {
  polling_ = true;
  Reschedule();
}

bool CDialogTerminal::TickNeeded() {
  // Without a reader a tick has nothing to collect or send; it only lets the LED fall back.
  return engine_.ReaderOpen() || engine_.Led() != LedIcon::Idle;
}

void CDialogTerminal::Reschedule() {
  if (!polling_ || !TickNeeded()) {
    // No timer runs while no reader is open: the shell calls StartPolling again after every open.
    pollTimer_.stop();
    arrival_.reset();
    return;
  }
  // A quiet line with a descriptor waits for data instead of ticking. A busy line, or one without
  // a descriptor, ticks every kPollMs.
  const int descriptor = engine_.PortDescriptor();
  if (descriptor >= 0 && engine_.Quiet()) {
    // A quiet line: no 10 ms wake-ups; the next tick comes when the reader sends something.
    pollTimer_.stop();
    // The notifier is reused while the descriptor stays the same. When the port changes, a new one
    // replaces it.
    if (!arrival_ || arrival_->socket() != descriptor) {
      arrival_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
      connect(arrival_.get(), &QSocketNotifier::activated, this, [this] {
        // It disables itself on first activation, so a burst of data starts one tick. Reschedule
        // enables it again once the line is quiet.
        arrival_->setEnabled(false);
        // A zero delay runs the tick from the event loop rather than inside the notifier's signal.
        if (!pollTimer_.isActive()) pollTimer_.start(0);
      });
    }
    arrival_->setEnabled(true);
    return;
  }
  if (arrival_) arrival_->setEnabled(false);
  // A running timer is left alone, so repeated Sync calls do not push the next tick back.
  if (!pollTimer_.isActive()) pollTimer_.start(kPollMs);
}

// True while the next tick waits on incoming data rather than on the timer.
bool CDialogTerminal::WaitsForArrival() const { return arrival_ && arrival_->isEnabled(); }

void CDialogTerminal::OnTick() {
  pollTimer_.stop();
  engine_.Tick();
  // Sync sets the next tick, counted from the end of this one, so ticks never overlap; a reset
  // inside the tick may have stopped and restarted polling meanwhile.
  Sync();
  if (engine_.TakeReaderGone()) {
    // Polling a vanished device only fails again; the shell closes the reader.
    StopPolling();
    // readerGone is called only when it has been set.
    if (readerGone) readerGone();
  }
}

void CDialogTerminal::ApplyCommandList(const CommandListState& state) {
  // The typed text survives the refill. The blocker stops clear and addItems from emitting signals
  // while the list is rebuilt.
  const QString saved = command_->currentText();
  QStringList entries;
  for (const auto& entry : state.entries) entries << Latin1(entry);
  std::sort(entries.begin(), entries.end(), LessIgnoringCase);
  {
    const QSignalBlocker block(command_);
    command_->clear();
    command_->addItems(entries);
    command_->setEditText(saved);
  }
  antennaOn_->setEnabled(state.antennaOn);
  antennaOff_->setEnabled(state.antennaOff);
  contRead_->setEnabled(state.continuousRead);
  // Both continuous-read buttons follow the same flag.
  stopContRead_->setEnabled(state.continuousRead);
  highspeedSelect_->setEnabled(state.highspeedSelect);
  reset_->setEnabled(state.reset);
  select_->setEnabled(state.select);
  send_->setEnabled(state.sendData);
}

void CDialogTerminal::RefreshCommandList() {
  ApplyCommandList(engine_.RefreshCommandList());
  Sync();
}

void CDialogTerminal::LogAnswer(const std::string& text, bool binary, int colour) {
  // Sync runs afterwards so the entry shows at once.
  engine_.LogAnswer(text, binary, colour);
  Sync();
}

void CDialogTerminal::SyncChecks() {
  const TerminalOptions& o = engine_.options;
  const std::pair<QCheckBox*, bool> checks[] = {{logTiming_, o.logTiming},     {debugOutput_, o.debugOutput},
                                                {broadcast_, o.broadcast},     {loop_, o.loop},
                                                {hideRemarks_, o.hideRemarks}, {automaticSend_, o.automaticSend},
                                                {timeStamps_, o.timeStamps}};
  for (const auto& [box, on] : checks) {
    // Only boxes that differ are touched, each under a blocker, so the toggled handlers do not
    // echo the engine's own state back into it. An unchecked Loop would otherwise call
    // LoopUnchecked again.
    if (box->isChecked() == on) continue;
    const QSignalBlocker block(box);
    box->setChecked(on);
  }
  // An engine value outside 0..3 shows as the nearest radio button, and the engine value itself is
  // left unchanged.
  const int rate = std::clamp(o.highSpeedSelect, 0, 3);
  if (!rates_[rate]->isChecked()) {
    const QSignalBlocker block(rates_[rate]);
    rates_[rate]->setChecked(true);
  }
}

void CDialogTerminal::Sync() {
  // The Send Data caption becomes Stop while ShowsStop is true.
  send_->setText(engine_.ShowsStop() ? QStringLiteral("Stop") : QStringLiteral("Send Data"));
  if (engine_.Led() != shownLed_) {
    shownLed_ = engine_.Led();
    led_->setPixmap(LedPixmap(shownLed_));
  }
  // The history list is rebuilt only when its revision changes, which keeps the user's choice
  // between changes. After a rebuild the first entry is shown.
  if (engine_.HistoryRevision() != shownHistoryRevision_) {
    shownHistoryRevision_ = engine_.HistoryRevision();
    const auto& history = engine_.History();
    const QSignalBlocker block(history_);
    history_->clear();
    for (const auto& entry : history) history_->addItem(Latin1(entry));
    history_->setCurrentIndex(history.empty() ? -1 : 0);
  }
  SyncChecks();
  log_->Render(engine_.log);
  // Whatever the user or the tick started (a send, a loop, the LED) brings the timer back.
  Reschedule();
}

void CDialogTerminal::OnSendData() {
  // The command reaches the engine as Latin-1 bytes, so a character Latin-1 cannot hold does not
  // arrive as typed.
  engine_.SendData(command_->currentText().toLatin1().toStdString());
  Sync();
}

void CDialogTerminal::OnQuickCommand(const char* name) {
  {
    // The wait cursor covers only the engine call and is restored before Sync redraws.
    const WaitCursor wait;
    engine_.QuickCommand(name);
  }
  Sync();
}

void CDialogTerminal::OnHighspeedSelect() {
  {
    const WaitCursor wait;
    engine_.HighspeedSelect();
  }
  Sync();
}

void CDialogTerminal::OnReset() {
  engine_.ResetReader();
  Sync();
}

void CDialogTerminal::OnHistoryActivated(int index) {
  // A negative index is ignored.
  if (index < 0) return;
  command_->setEditText(history_->itemText(index));
  // With Automatic Send on, the chosen entry is sent at once through the same path as the button.
  if (engine_.options.automaticSend) OnSendData();
}

void CDialogTerminal::OnCommandActivated(int index) {
  const QString keyword = command_->itemText(index);
  // Let the combo box settle its text first, then complete it.
  QTimer::singleShot(0, this, [this, keyword] {
    if (command_->currentText() != keyword) return;
    if (KeywordTakesData(keyword.toLatin1().toStdString())) command_->setEditText(keyword + QLatin1Char(':'));
    if (QLineEdit* edit = command_->lineEdit()) edit->end(false);
  });
}

void CDialogTerminal::OnMacro() {
  // The editor works on a copy, so cancelling leaves the engine's macros untouched.
  MacroTable copy = engine_.macros;
  if (!runMacroEditor || !runMacroEditor(copy)) return;
  engine_.macros = std::move(copy);
  // The command list picks up the new macro names before any save result is logged.
  RefreshCommandList();
  // A file that failed to load is never overwritten with what the editor held; a failed write
  // keeps the change in memory. Either way the log says so.
  if (!macroFileReadable_) {
    LogAnswer("Macros not saved: the macro file " + macroFilePath_ + " could not be read when the terminal started.",
              false, ColourRed);
    return;
  }
  std::string error;
  if (!SaveMacroFile(macroFilePath_, engine_.macros, &error)) {
    LogAnswer("The macro file could not be saved (" + error + ").", false, ColourRed);
  }
}

void CDialogTerminal::Serialize(CSettingsArchive& archive) {
  // The old options are kept for comparison with the loaded ones.
  const TerminalOptions before = engine_.options;
  SerializeTerminalSection(archive, engine_.options);
  if (archive.IsLoading()) {
    // A loaded Debug Output must also switch the link's trace, and a loaded Loop = 0 must end a
    // running loop, or the boxes would not tell what the terminal does.
    if (engine_.options.debugOutput != before.debugOutput) engine_.DebugOutputChanged(engine_.options.debugOutput);
    if (before.loop && !engine_.options.loop) engine_.LoopUnchecked();
    // The log limit and time stamps are pushed into the log after every load, whether or not they
    // changed.
    engine_.log.SetLimit(static_cast<size_t>(engine_.options.logLimit));
    engine_.log.SetTimeStamps(engine_.options.timeStamps);
    Sync();
  }
}

// Escape and the close button only hide the dialog, so its log, history and polling timer live on.
void CDialogTerminal::reject() { hide(); }
