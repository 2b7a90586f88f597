#pragma once
// The terminal's log: a read-only view of the RTF log document. It keeps each line as Latin-1
// bytes with its colour runs and lays out only the lines in sight, so a log of hundreds of
// thousands of lines stays small; each update appends only what the document gained, so a long
// session stays as quick as a short one. Lines wrap at the view's width; the selection can be
// copied.
#include <QAbstractScrollArea>
#include <QColor>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "link/trace_recorder.h"
#include "terminal/rtf_renderer.h"
#include "terminal/terminal_log.h"

class QMenu;
class QTextLayout;

class CTerminalLogView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CTerminalLogView(QWidget* parent = nullptr);
  ~CTerminalLogView() override;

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

  // What the view shows: the lines joined by '\n', control characters as their pictures.
  QString toPlainText() const;
  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The line's pieces of one colour each, in order.
  struct Fragment {
    QString text;
    QColor colour;
  };
  std::vector<Fragment> Fragments(int line) const;

  QString SelectedText() const;
  void copy() const;
  void selectAll();
  // The empty margin around the text, in pixels.
  static constexpr int kMargin = 4;

 protected:
  // Copy and Select All; the caller adds its own entries and owns the menu.
  QMenu* createStandardContextMenu(const QPoint& position);
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct Run {
    uint32_t start;  // first byte of the run in the line
    RtfColour colour;
  };
  struct Line {
    std::string text;  // Latin-1 bytes as the document holds them
    std::vector<Run> runs;
  };
  // A position in the text: line and character.
  struct Position {
    int line = 0;
    int column = 0;
    auto operator<=>(const Position&) const = default;
  };

  void SaveLogAs();
  void SaveTraceAs();
  void Clear();
  // Appends pieces at the end of the last line; puts pieces before the first line.
  void AddPieces(const std::vector<RtfPiece>& pieces);
  void PrependPieces(const std::vector<RtfPiece>& pieces);
  // Takes the lines the log dropped from the top and shows its new remark line; false when the
  // view does not hold them (it then renders the log afresh).
  bool FollowTrim(const TerminalLog& log);

  QString Shown(const Line& line) const;
  std::unique_ptr<QTextLayout> Layout(int line) const;
  int LineHeight(int line) const;
  int TextWidth() const;
  void UpdateScrollRange();
  void ScrollToEnd();
  Position PositionAt(const QPoint& point) const;
  void ClearSelection();
  // While a drag is held above or below the text, the view scrolls that way and the selection
  // follows, one line a tick.
  void DragScroll();

  const TerminalLog* log_ = nullptr;
  const TraceRecorder* recorder_ = nullptr;
  LogRenderTracker tracker_;
  std::vector<RtfPiece> pieces_;
  bool rendered_ = false;
  uint64_t shownTrims_ = 0;
  uint64_t shownDroppedParagraphs_ = 0;

  std::deque<Line> lines_{Line{}};
  Position anchor_, caret_;  // the selection runs between them
  bool selecting_ = false;
  QTimer dragScroll_;
  QPoint dragPoint_;  // the pointer during a drag, in viewport coordinates
};
