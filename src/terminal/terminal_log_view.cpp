#include "terminal/terminal_log_view.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>

#include "common/file_io.h"

namespace {
// Control characters have no glyph; show them as their control pictures (U+2400 block).
QString Displayable(const std::string& bytes) {
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& c : text) {
    const ushort u = c.unicode();
    if (u < 0x20 && u != '\t') c = QChar(0x2400 + u);
    else if (u == 0x7F) c = QChar(0x2421);
  }
  return text;
}
}  // namespace

CTerminalLogView::CTerminalLogView(QWidget* parent) : QTextEdit(parent) {
  setReadOnly(true);
  setUndoRedoEnabled(false);
  setAcceptRichText(false);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  document()->setDefaultFont(font);
  document()->setUndoRedoEnabled(false);
}

void CTerminalLogView::InsertPieces(QTextCursor& cursor, const std::vector<RtfPiece>& pieces) {
  QTextCharFormat format;
  for (const RtfPiece& piece : pieces) {
    if (piece.kind == RtfPiece::Kind::Paragraph) {
      cursor.insertBlock();
    } else {
      format.setForeground(QColor(piece.colour.red, piece.colour.green, piece.colour.blue));
      cursor.insertText(Displayable(piece.text), format);
    }
  }
}

bool CTerminalLogView::FollowTrim(const TerminalLog& log) {
  // The lines the log dropped since the last update go from the top in one edit, and the remark
  // line that counts them takes their place.
  const uint64_t lines = log.DroppedParagraphs() - shownDroppedParagraphs_;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::Start);
  if (lines >= static_cast<uint64_t>(document()->blockCount()) ||
      !cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, static_cast<int>(lines))) {
    return false;
  }
  cursor.beginEditBlock();
  cursor.removeSelectedText();
  RtfSubsetRenderer head;
  std::vector<RtfPiece> remark;
  head.Feed(std::string_view(log.Document()).substr(0, log.KeptStart()), remark);
  // The remark line's closing paragraph mark may be held back as the last control word.
  if (remark.empty() || remark.back().kind != RtfPiece::Kind::Paragraph) remark.push_back(RtfPiece{RtfPiece::Kind::Paragraph, {}, {}});
  InsertPieces(cursor, remark);
  cursor.endEditBlock();
  return true;
}

void CTerminalLogView::Render(const TerminalLog& log) {
  log_ = &log;
  pieces_.clear();
  bool cleared = tracker_.Update(log.Document(), log.Generation(), pieces_, log.Shift(), log.KeptStart());
  if (!cleared && rendered_ && log.Trims() != shownTrims_ && !FollowTrim(log)) {
    tracker_ = LogRenderTracker();
    pieces_.clear();
    tracker_.Update(log.Document(), log.Generation(), pieces_, log.Shift(), log.KeptStart());
    cleared = true;
  }
  if (cleared) clear();
  rendered_ = true;
  shownTrims_ = log.Trims();
  shownDroppedParagraphs_ = log.DroppedParagraphs();
  if (pieces_.empty()) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  InsertPieces(cursor, pieces_);
  cursor.endEditBlock();
  // The caret goes to the start of the last line, which brings the end of the log into view.
  cursor.movePosition(QTextCursor::StartOfBlock);
  setTextCursor(cursor);
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

bool CTerminalLogView::SaveLogTo(const QString& path) {
  if (log_ == nullptr) return false;
  return WriteFileAtomically(path.toStdString(), log_->Document());
}

void CTerminalLogView::SaveLogAs() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Log"), QString(),
                                              QStringLiteral("Rich Text Files (*.rtf)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) path += QStringLiteral(".rtf");
  if (!SaveLogTo(path)) {
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("The log could not be saved!"));
  }
}

bool CTerminalLogView::SaveTraceTo(const QString& path) {
  if (recorder_ == nullptr) return false;
  return WriteFileAtomically(path.toStdString(), recorder_->Dump());
}

void CTerminalLogView::SaveTraceAs() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Trace"), QString(),
                                              QStringLiteral("Trace Files (*.txt)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) path += QStringLiteral(".txt");
  if (!SaveTraceTo(path)) {
    QMessageBox::critical(this, QStringLiteral("Error"), QStringLiteral("The trace could not be saved!"));
  }
}

void CTerminalLogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->addSeparator();
  QAction* save = menu->addAction(QStringLiteral("Save Log..."));
  save->setObjectName(QStringLiteral("saveLogAction"));
  connect(save, &QAction::triggered, this, &CTerminalLogView::SaveLogAs);
  QAction* saveTrace = menu->addAction(QStringLiteral("Save Trace..."));
  saveTrace->setObjectName(QStringLiteral("saveTraceAction"));
  // Nothing recorded (no reader was open since the view was last cleared): nothing to save.
  saveTrace->setEnabled(recorder_ != nullptr && !recorder_->Empty());
  connect(saveTrace, &QAction::triggered, this, &CTerminalLogView::SaveTraceAs);
  menu->exec(event->globalPos());
  delete menu;
}
