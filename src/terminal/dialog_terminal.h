#pragma once
// The modeless "Terminal" tool window: quick buttons, the command line with history, loops and
// macros, the activity LED and the coloured log. The logic lives in TerminalEngine.
#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "widgets/terminal_services.h"
#include "terminal/terminal_engine.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSocketNotifier;
class CTerminalLogView;
class ReaderSession;

class CDialogTerminal : public QDialog, public TerminalServices {
  Q_OBJECT
 public:
  // resetReader: the shell's reader reset (close and reopen, wait cursor shown).
  CDialogTerminal(ReaderSession& session, std::function<void()> resetReader, std::string macroFilePath,
                  QWidget* parent = nullptr);
  ~CDialogTerminal() override;

  // TerminalServices
  void StopPolling() override;
  void StartPolling() override;
  void RefreshCommandList() override;
  void LogAnswer(const std::string& text, bool binary, int colour) override;
  void Serialize(CSettingsArchive& archive) override;

  // Polling is wanted (between StartPolling and StopPolling).
  bool IsPolling() const { return polling_; }
  // The poll timer is set: only while polling is wanted and a reader is open, and not while the
  // line is quiet.
  bool PollTimerActive() const { return pollTimer_.isActive(); }
  // Waiting for the reader to send, with no timer: the line is quiet.
  bool WaitsForArrival() const;
  TerminalEngine& Engine() { return engine_; }
  CTerminalLogView* LogView() const { return log_; }
  const std::string& MacroFilePath() const { return macroFilePath_; }

  // The shell's handling of a reader whose device vanished (close it, show the closed state).
  std::function<void()> readerGone;

  // Runs the macro editor; replaced in tests, which cannot answer a modal dialog.
  std::function<bool(MacroTable& table)> runMacroEditor;

 protected:
  void reject() override;  // Escape hides the window like closing it

 private:
  void BuildControls();
  void SetToolTips();
  void OnTick();
  bool TickNeeded();
  // Sets the next tick: the 10 ms timer while there is something to do, a wait for the reader's
  // next byte while the line is quiet, nothing while polling is stopped or no reader is open.
  void Reschedule();
  void OnSendData();
  void OnQuickCommand(const char* name);
  void OnHighspeedSelect();
  void OnReset();
  void OnHistoryActivated(int index);
  void OnCommandActivated(int index);
  void OnMacro();
  // Shows the engine's state: caption, LED, history, check boxes, log.
  void Sync();
  void SyncChecks();
  void ApplyCommandList(const CommandListState& state);

  TerminalEngine engine_;
  std::string macroFilePath_;
  bool macroFileReadable_ = true;  // false: the file exists but could not be read; never save over it
  QTimer pollTimer_;
  std::unique_ptr<QSocketNotifier> arrival_;
  bool polling_ = false;

  QPushButton* select_ = nullptr;
  QPushButton* contRead_ = nullptr;
  QPushButton* stopContRead_ = nullptr;
  QPushButton* antennaOn_ = nullptr;
  QPushButton* antennaOff_ = nullptr;
  QPushButton* reset_ = nullptr;
  QGroupBox* highspeedGroup_ = nullptr;
  QRadioButton* rates_[4] = {};
  QPushButton* highspeedSelect_ = nullptr;
  QComboBox* command_ = nullptr;
  QCheckBox* hideRemarks_ = nullptr;
  QPushButton* macro_ = nullptr;
  QComboBox* history_ = nullptr;
  QCheckBox* automaticSend_ = nullptr;
  QPushButton* clearHistory_ = nullptr;
  QCheckBox* debugOutput_ = nullptr;
  QCheckBox* logTiming_ = nullptr;
  QCheckBox* broadcast_ = nullptr;
  QCheckBox* timeStamps_ = nullptr;
  QPushButton* send_ = nullptr;
  QCheckBox* loop_ = nullptr;
  QPushButton* clearView_ = nullptr;
  QLabel* led_ = nullptr;
  LedIcon shownLed_ = LedIcon::Idle;
  uint64_t shownHistoryRevision_ = 0;
  CTerminalLogView* log_ = nullptr;
};
