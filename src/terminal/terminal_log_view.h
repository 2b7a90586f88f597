#pragma once
// The terminal's log: a read-only QTextEdit that shows the RTF log document. Each update appends
// only what the document gained, so a long session stays as quick as a short one.
#include <QTextCursor>
#include <QTextEdit>

#include "link/trace_recorder.h"
#include "terminal/rtf_renderer.h"
#include "terminal/terminal_log.h"

class CTerminalLogView : public QTextEdit {
  Q_OBJECT
 public:
  explicit CTerminalLogView(QWidget* parent = nullptr);

  // Shows what the log gained since the last call and scrolls to the end.
  void Render(const TerminalLog& log);
  // Writes the document as an .rtf file; false when it could not be written.
  bool SaveLogTo(const QString& path);

  // Writes the recorded exchange as a hex dump; false when it could not be written.
  bool SaveTraceTo(const QString& path);

  // The log whose document "Save Log..." writes.
  void SetLog(const TerminalLog* log) { log_ = log; }
  // The recorder whose dump "Save Trace..." writes.
  void SetTrace(const TraceRecorder* recorder) { recorder_ = recorder; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void SaveLogAs();
  void SaveTraceAs();
  void InsertPieces(QTextCursor& cursor, const std::vector<RtfPiece>& pieces);
  // Takes the lines the log dropped from the top and shows its new remark line; false when the
  // view does not hold them (it then renders the log afresh).
  bool FollowTrim(const TerminalLog& log);

  const TerminalLog* log_ = nullptr;
  const TraceRecorder* recorder_ = nullptr;
  LogRenderTracker tracker_;
  std::vector<RtfPiece> pieces_;
  bool rendered_ = false;
  uint64_t shownTrims_ = 0;
  uint64_t shownDroppedParagraphs_ = 0;
};
