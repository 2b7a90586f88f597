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

void CTerminalLogView::Render(const TerminalLog& log) {
  log_ = &log;
  pieces_.clear();
  const bool cleared = tracker_.Update(log.Document(), log.Generation(), pieces_);
  if (cleared) clear();
  if (pieces_.empty()) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.beginEditBlock();
  QTextCharFormat format;
  for (const RtfPiece& piece : pieces_) {
    if (piece.kind == RtfPiece::Kind::Paragraph) {
      cursor.insertBlock();
    } else {
      format.setForeground(QColor(piece.colour.red, piece.colour.green, piece.colour.blue));
      cursor.insertText(Displayable(piece.text), format);
    }
  }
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

void CTerminalLogView::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu(event->pos());
  menu->addSeparator();
  QAction* save = menu->addAction(QStringLiteral("Save Log..."));
  save->setObjectName(QStringLiteral("saveLogAction"));
  connect(save, &QAction::triggered, this, &CTerminalLogView::SaveLogAs);
  menu->exec(event->globalPos());
  delete menu;
}
