/*
 * Shows a TerminalLog as a scrolling list of wrapped lines, each a byte string with coloured runs,
 * and lets the user select, copy and save it. Render takes pieces from the render tracker and
 * appends them as lines. After a trim it drops the lines the log dropped and puts the freshly
 * rendered remark line in front; after a clear, or a trim it cannot follow, it rebuilds from the
 * whole document. Painting, hit-testing and the scroll range all lay lines out the same way, and
 * the scroll bar's value is the index of the top line.
 */
#include "terminal/terminal_log_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "common/file_io.h"

namespace {
// Control characters have no glyph; show them as their control pictures (U+2400 block).
QString Displayable(const std::string& bytes) {
  // fromLatin1 makes one QChar per byte, so a column in the shown text equals a byte index in
  // Line::text, which runs, selection columns and xToCursor results all rely on.
  QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  for (QChar& c : text) {
    const ushort u = c.unicode();
    if (u < 0x20 && u != '\t') c = QChar(0x2400 + u);
    else if (u == 0x7F) c = QChar(0x2421);
  }
  return text;
}

QColor ToQColor(const RtfColour& c) { return QColor(c.red, c.green, c.blue); }
}  // namespace

CTerminalLogView::CTerminalLogView(QWidget* parent) : QAbstractScrollArea(parent) {
  // Lines wrap to the viewport width, so there is no horizontal bar; the vertical bar counts
  // lines, one step per line, and each value change repaints because painting starts at that line.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  QFont font(QStringLiteral("Tahoma"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  setFont(font);
  viewport()->setCursor(Qt::IBeamCursor);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  verticalScrollBar()->setSingleStep(1);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  dragScroll_.setInterval(50);
  connect(&dragScroll_, &QTimer::timeout, this, &CTerminalLogView::DragScroll);
}

CTerminalLogView::~CTerminalLogView() = default;

void CTerminalLogView::Clear() {
  // lines_ always keeps one line for AddPieces to write into, and the selection is reset because
  // its positions may point into lines that are gone.
  lines_.clear();
  lines_.emplace_back();
  ClearSelection();
}

// A Paragraph piece opens a new line; text joins the last line and starts a new run only when the
// colour changes, so black "ab" then red "c" make two runs, the second at column 2. Empty pieces
// are skipped, so no run has zero length.
void CTerminalLogView::AddPieces(const std::vector<RtfPiece>& pieces) {
  for (const RtfPiece& piece : pieces) {
    if (piece.kind == RtfPiece::Kind::Paragraph) {
      lines_.emplace_back();
      continue;
    }
    if (piece.text.empty()) continue;
    Line& line = lines_.back();
    if (line.runs.empty() || !(line.runs.back().colour == piece.colour)) {
      line.runs.push_back(Run{static_cast<uint32_t>(line.text.size()), piece.colour});
    }
    line.text += piece.text;
  }
}

void CTerminalLogView::PrependPieces(const std::vector<RtfPiece>& pieces) {
  // The pieces are rendered into a fresh deque and then put in front of the old lines. Example:
  // pieces "A", paragraph, "B" before an old first line "xy" give "A" then "Bxy", with the old
  // runs shifted right by one. FollowTrim always ends its pieces with a paragraph, so there the
  // tail is empty.
  std::deque<Line> head{Line{}};
  std::swap(head, lines_);
  AddPieces(pieces);
  // What follows the last paragraph mark of the pieces joins the old first line.
  Line tail = std::move(lines_.back());
  lines_.pop_back();
  Line& first = head.front();
  if (!tail.text.empty()) {
    const auto shift = static_cast<uint32_t>(tail.text.size());
    for (Run& run : first.runs) run.start += shift;
    tail.runs.insert(tail.runs.end(), first.runs.begin(), first.runs.end());
    first.text.insert(0, tail.text);
    first.runs = std::move(tail.runs);
  }
  for (auto it = lines_.rbegin(); it != lines_.rend(); ++it) head.push_front(std::move(*it));
  lines_ = std::move(head);
}

bool CTerminalLogView::FollowTrim(const TerminalLog& log) {
  // The lines the log dropped since the last update go from the top, and the remark line that
  // counts them takes their place.
  const uint64_t lines = log.DroppedParagraphs() - shownDroppedParagraphs_;
  // More dropped lines than are shown cannot be followed; returning false makes Render rebuild
  // from the whole document.
  if (lines >= lines_.size()) return false;
  // The count includes the previous trim's remark line, so the old count line goes with the
  // entries.
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(lines));
  RtfSubsetRenderer head;
  std::vector<RtfPiece> remark;
  // A separate renderer fed only up to KeptStart gives the header and the new remark line without
  // touching tracker_'s state.
  head.Feed(std::string_view(log.Document()).substr(0, log.KeptStart()), remark);
  // The remark line's closing paragraph mark may be held back as the last control word.
  if (remark.empty() || remark.back().kind != RtfPiece::Kind::Paragraph) remark.push_back(RtfPiece{RtfPiece::Kind::Paragraph, {}, {}});
  PrependPieces(remark);
  ClearSelection();
  return true;
}

void CTerminalLogView::Render(const TerminalLog& log) {
  log_ = &log;
  pieces_.clear();
  // Update fills pieces_ and returns true when the view must start over; a trim is only followed
  // once something was rendered and no restart is reported. A trim that cannot be followed is
  // handled like a clear, with a fresh tracker rendering the whole document. Any change ends with
  // a jump to the last line.
  bool cleared = tracker_.Update(log.Document(), log.Generation(), pieces_, log.Shift(), log.KeptStart());
  const bool trimmed = !cleared && rendered_ && log.Trims() != shownTrims_;
  if (trimmed && !FollowTrim(log)) {
    tracker_ = LogRenderTracker();
    pieces_.clear();
    tracker_.Update(log.Document(), log.Generation(), pieces_, log.Shift(), log.KeptStart());
    cleared = true;
  }
  if (cleared) Clear();
  rendered_ = true;
  shownTrims_ = log.Trims();
  shownDroppedParagraphs_ = log.DroppedParagraphs();
  if (pieces_.empty() && !cleared && !trimmed) return;
  AddPieces(pieces_);
  ScrollToEnd();
}

QString CTerminalLogView::Shown(const Line& line) const { return Displayable(line.text); }

QString CTerminalLogView::toPlainText() const {
  QString text;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += Shown(lines_[i]);
  }
  return text;
}

std::vector<CTerminalLogView::Fragment> CTerminalLogView::Fragments(int line) const {
  std::vector<Fragment> out;
  if (line < 0 || line >= LineCount()) return out;
  const Line& l = lines_[static_cast<size_t>(line)];
  const QString shown = Shown(l);
  for (size_t r = 0; r < l.runs.size(); ++r) {
    // Each run ends where the next begins, and the last one at the end of the line.
    const uint32_t end = r + 1 < l.runs.size() ? l.runs[r + 1].start : static_cast<uint32_t>(l.text.size());
    out.push_back({shown.mid(l.runs[r].start, end - l.runs[r].start), ToQColor(l.runs[r].colour)});
  }
  return out;
}

int CTerminalLogView::TextWidth() const { return std::max(1, viewport()->width() - 2 * kMargin); }

// Lines are laid out afresh on each call and nothing is cached; WrapAtWordBoundaryOrAnywhere lets
// a long run without blanks still break at the view's width.
std::unique_ptr<QTextLayout> CTerminalLogView::Layout(int index) const {
  const Line& line = lines_[static_cast<size_t>(index)];
  auto layout = std::make_unique<QTextLayout>(Shown(line), font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  QList<QTextLayout::FormatRange> formats;
  for (size_t r = 0; r < line.runs.size(); ++r) {
    const uint32_t end = r + 1 < line.runs.size() ? line.runs[r + 1].start : static_cast<uint32_t>(line.text.size());
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(line.runs[r].start);
    range.length = static_cast<int>(end - line.runs[r].start);
    range.format.setForeground(ToQColor(line.runs[r].colour));
    formats.append(range);
  }
  layout->setFormats(formats);
  layout->beginLayout();
  qreal y = 0;
  for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
    row.setLineWidth(TextWidth());
    row.setPosition(QPointF(0, y));
    y += row.height();
  }
  layout->endLayout();
  return layout;
}

int CTerminalLogView::LineHeight(int index) const {
  const Line& line = lines_[static_cast<size_t>(index)];
  const int single = fontMetrics().lineSpacing();
  // A line that surely fits in one row needs no layout.
  const int widest = fontMetrics().maxWidth();
  // Example: a maxWidth of 10 and a text width of 500 let lines of up to 50 bytes skip the layout.
  if (widest > 0 && static_cast<int>(line.text.size()) * widest <= TextWidth()) return single;
  return std::max(single, static_cast<int>(std::ceil(Layout(index)->boundingRect().height())));
}

void CTerminalLogView::UpdateScrollRange() {
  // The last position shows the last line at the bottom, the rows before it filling the view.
  const int room = viewport()->height() - 2 * kMargin;
  // Walks back from the last line while the one before still fits: with 100 pixels of room and ten
  // 20-pixel lines, first ends at 5, so the range is 0 to 5 with a page of 5.
  int first = LineCount() - 1;
  int used = LineHeight(first);
  while (first > 0 && used + LineHeight(first - 1) <= room) used += LineHeight(--first);
  QScrollBar* bar = verticalScrollBar();
  bar->setRange(0, first);
  bar->setPageStep(std::max(1, LineCount() - first));
}

void CTerminalLogView::ScrollToEnd() {
  UpdateScrollRange();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  viewport()->update();
}

void CTerminalLogView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Only a view already at the end stays there; otherwise the top line keeps its index.
  const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  UpdateScrollRange();
  if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void CTerminalLogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateScrollRange();
}

void CTerminalLogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // min and max put the selection in reading order, whichever way it was dragged. On every
  // selected line but the last, the highlight runs one past the text, over the line break.
  const Position from = std::min(anchor_, caret_);
  const Position to = std::max(anchor_, caret_);
  const QPalette& pal = palette();
  int y = kMargin;
  for (int i = verticalScrollBar()->value(); i < LineCount() && y < viewport()->height(); ++i) {
    const auto layout = Layout(i);
    QList<QTextLayout::FormatRange> selection;
    if (from != to && i >= from.line && i <= to.line) {
      QTextLayout::FormatRange range;
      range.start = i == from.line ? from.column : 0;
      const int end = i == to.line ? to.column : static_cast<int>(lines_[static_cast<size_t>(i)].text.size()) + 1;
      range.length = end - range.start;
      range.format.setBackground(pal.brush(QPalette::Highlight));
      range.format.setForeground(pal.brush(QPalette::HighlightedText));
      selection.append(range);
    }
    layout->draw(&painter, QPointF(kMargin, y), selection);
    y += std::max(fontMetrics().lineSpacing(), static_cast<int>(std::ceil(layout->boundingRect().height())));
  }
}

CTerminalLogView::Position CTerminalLogView::PositionAt(const QPoint& point) const {
  int y = kMargin;
  for (int i = verticalScrollBar()->value(); i < LineCount(); ++i) {
    const auto layout = Layout(i);
    const int height = std::max(fontMetrics().lineSpacing(), static_cast<int>(std::ceil(layout->boundingRect().height())));
    // Stops at the line under the point, at the last line, or at the line that reaches the bottom
    // edge, so a point below the text lands on the last line shown. A point in the margin above a
    // line gives column 0. The end of the last line is returned only when the scroll value lies
    // past every line.
    if (point.y() < y + height || i == LineCount() - 1 || y + height >= viewport()->height()) {
      if (point.y() < y) return {i, 0};
      for (int r = 0; r < layout->lineCount(); ++r) {
        const QTextLine row = layout->lineAt(r);
        if (point.y() < y + row.y() + row.height() || r == layout->lineCount() - 1) {
          return {i, row.xToCursor(point.x() - kMargin)};
        }
      }
      return {i, 0};
    }
    y += height;
  }
  return {LineCount() - 1, static_cast<int>(lines_.back().text.size())};
}

void CTerminalLogView::ClearSelection() {
  anchor_ = caret_ = Position{};
  selecting_ = false;
  viewport()->update();
}

void CTerminalLogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const Position at = PositionAt(event->position().toPoint());
  // Shift-click keeps the anchor and moves only the caret, which extends the selection.
  if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = at;
  caret_ = at;
  selecting_ = true;
  viewport()->update();
}

void CTerminalLogView::mouseMoveEvent(QMouseEvent* event) {
  if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
  dragPoint_ = event->position().toPoint();
  caret_ = PositionAt(dragPoint_);
  // Holding the pointer above or below the viewport starts the timer that scrolls a line per tick;
  // moving back inside stops it.
  const bool outside = dragPoint_.y() < 0 || dragPoint_.y() >= viewport()->height();
  if (outside && !dragScroll_.isActive()) {
    dragScroll_.start();
  } else if (!outside) {
    dragScroll_.stop();
  }
  viewport()->update();
}

void CTerminalLogView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) selecting_ = false;
  dragScroll_.stop();
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void CTerminalLogView::DragScroll() {
  if (!selecting_) {
    dragScroll_.stop();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  const bool up = dragPoint_.y() < 0;
  // The scroll bar clamps the value to its range; the caret then goes to the top or bottom pixel
  // row at the drag's x.
  bar->setValue(bar->value() + (up ? -1 : 1));
  // The caret goes to the edge of the text the drag is held beyond.
  caret_ = PositionAt(QPoint(dragPoint_.x(), up ? 0 : viewport()->height() - 1));
  viewport()->update();
}

void CTerminalLogView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A word: the run of characters other than blanks around the click.
  const Position at = PositionAt(event->position().toPoint());
  const std::string& text = lines_[static_cast<size_t>(at.line)].text;
  // The column is clamped to the line's length before scanning, and only blanks bound the word, so
  // tabs belong to it.
  int start = std::min(at.column, static_cast<int>(text.size()));
  int end = start;
  while (start > 0 && text[static_cast<size_t>(start - 1)] != ' ') --start;
  while (end < static_cast<int>(text.size()) && text[static_cast<size_t>(end)] != ' ') ++end;
  anchor_ = {at.line, start};
  caret_ = {at.line, end};
  selecting_ = false;
  viewport()->update();
}

QString CTerminalLogView::SelectedText() const {
  const Position from = std::min(anchor_, caret_);
  const Position to = std::max(anchor_, caret_);
  // The line check covers a selection that outlives lines removed under it. Text comes from Shown,
  // so control characters are copied as their pictures.
  if (from == to || to.line >= LineCount()) return {};
  QString text;
  for (int i = from.line; i <= to.line; ++i) {
    const QString shown = Shown(lines_[static_cast<size_t>(i)]);
    const int start = i == from.line ? from.column : 0;
    const int end = i == to.line ? to.column : static_cast<int>(shown.size());
    text += shown.mid(start, end - start);
    if (i < to.line) text += QLatin1Char('\n');
  }
  return text;
}

void CTerminalLogView::copy() const {
  const QString text = SelectedText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void CTerminalLogView::selectAll() {
  anchor_ = {0, 0};
  caret_ = {LineCount() - 1, static_cast<int>(lines_.back().text.size())};
  viewport()->update();
}

void CTerminalLogView::keyPressEvent(QKeyEvent* event) {
  if (event == QKeySequence::Copy) return copy();
  if (event == QKeySequence::SelectAll) return selectAll();
  QAbstractScrollArea::keyPressEvent(event);
}

bool CTerminalLogView::SaveLogTo(const QString& path) {
  if (log_ == nullptr) return false;
  // log_ is set by the first Render, so nothing is saved before one; the log's own RTF document is
  // written, not the view's lines.
  return WriteFileAtomically(path.toStdString(), log_->Document());
}

void CTerminalLogView::SaveLogAs() {
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save Log"), QString(),
                                              QStringLiteral("Rich Text Files (*.rtf)"));
  if (path.isEmpty()) return;
  // A cancelled dialog gives an empty path; a missing extension, checked in any case, is added.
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

QMenu* CTerminalLogView::createStandardContextMenu(const QPoint&) {
  auto* menu = new QMenu(this);
  QAction* copyAction = menu->addAction(QStringLiteral("&Copy"), this, &CTerminalLogView::copy);
  copyAction->setObjectName(QStringLiteral("copyAction"));
  copyAction->setShortcut(QKeySequence::Copy);
  // Copy is only enabled while some text is selected; the shortcuts shown here are handled in
  // keyPressEvent.
  copyAction->setEnabled(anchor_ != caret_);
  QAction* all = menu->addAction(QStringLiteral("Select All"), this, &CTerminalLogView::selectAll);
  all->setObjectName(QStringLiteral("selectAllAction"));
  all->setShortcut(QKeySequence::SelectAll);
  return menu;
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
  // exec blocks until the menu closes; deleting it then keeps menus from piling up as children of
  // the view.
  delete menu;
}
