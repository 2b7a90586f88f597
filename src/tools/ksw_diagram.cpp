/*
 * Paints the temperature diagram window. On every repaint it hands the client rectangle and the
 * font's text metrics to LayoutKswDiagram, then draws the axes, the tick labels with their dotted
 * grid, the red curve and the point circles at the positions it returns. Readings reach the window
 * through AddReading, which parses them into data_. No geometry is kept between paints, so a
 * resize only has to schedule a repaint.
 */
#include "tools/ksw_diagram.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>

namespace {

// The diagram's 7-point font: 9 pixels of character height on a 96-dpi screen.
QFont DiagramFont(const QFont& base) {
  // A pixel size fixes the text height in pixels, so the text lines up with the fixed pixel
  // offsets used when painting.
  QFont font = base;
  font.setPixelSize(9);
  font.setWeight(QFont::Normal);
  return font;
}

constexpr int kMinimumWidth = 100;
constexpr int kMinimumHeight = 60;

}  // namespace

// Qt::Tool makes the diagram a separate tool window rather than a child drawn inside the page.
CKSWDiagram::CKSWDiagram(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle(QStringLiteral("KSW Temperature Diagram"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);
  resize(sizeHint());
}

QSize CKSWDiagram::sizeHint() const {
  // 235 x 124 dialog units of the dialog font.
  const QFontMetrics metrics(font());
  const double unitX = metrics.averageCharWidth() / 4.0;
  const double unitY = metrics.height() / 8.0;
  // With an average character width of 8 and a height of 16 pixels, one unit is 2 by 2 pixels and
  // the hint is 470 by 248.
  return {static_cast<int>(235 * unitX), static_cast<int>(124 * unitY)};
}

void CKSWDiagram::ClearDiagram() { data_.Clear(); }

bool CKSWDiagram::AddReading(std::string_view line) { return data_.AddReading(line); }

void CKSWDiagram::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The whole layout scales with the client size, so the full window is repainted.
  update();
}

void CKSWDiagram::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(DiagramFont(font()));
  painter.setBackgroundMode(Qt::TransparentMode);
  const QRect client = rect();
  if (data_.Empty()) {
    painter.drawText(client, Qt::AlignCenter, QStringLiteral("No Data Available!"));
    return;
  }
  const QFontMetricsF metrics(painter.font());
  KswDiagramFrame frame;
  frame.left = client.left();
  frame.top = client.top();
  frame.right = client.left() + client.width();
  frame.bottom = client.top() + client.height();
  // The height of "8g" covers ascent and descent; LayoutKswDiagram spaces the temperature ticks
  // from it.
  frame.textHeight = static_cast<int>(metrics.size(0, QStringLiteral("8g")).height());
  // The lambda holds metrics by reference, which is valid because it is only called inside
  // LayoutKswDiagram just below, while metrics still exists.
  frame.textWidth = [&metrics](const std::string& text) {
    return metrics.horizontalAdvance(QString::fromStdString(text));
  };
  const KswDiagramLayout layout = LayoutKswDiagram(data_, frame);
  const double L = frame.left, T = frame.top, R = frame.right, B = frame.bottom;
  const double lineHeight = metrics.height();
  // Text placed by its top-left corner, or centred / right-aligned on a point.
  auto textAt = [&](double x, double y, const QString& text, Qt::Alignment horizontal) {
    // The box is two pixels wider than the text. Centring and right alignment place the box, so x
    // is its midpoint or its right edge.
    const double w = metrics.horizontalAdvance(text) + 2;
    double left = x;
    if (horizontal == Qt::AlignHCenter) left = x - w / 2;
    if (horizontal == Qt::AlignRight) left = x - w;
    painter.drawText(QRectF(left, y, w, lineHeight), horizontal | Qt::AlignTop, text);
  };

  // Axes with their arrow heads and names.
  painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
  // The temperature axis rises at L + 50 with its arrow at the top. The time axis runs right at B
  // - 30 and starts 5 pixels left of the temperature axis, so the two cross.
  painter.drawLine(QPointF(L + 50, T + 5), QPointF(L + 50, B - 25));
  painter.drawLine(QPointF(L + 47, T + 10), QPointF(L + 50, T + 5));
  painter.drawLine(QPointF(L + 53, T + 10), QPointF(L + 50, T + 5));
  painter.drawLine(QPointF(L + 45, B - 30), QPointF(R - 5, B - 30));
  painter.drawLine(QPointF(R - 11, B - 33), QPointF(R - 5, B - 30));
  painter.drawLine(QPointF(R - 11, B - 27), QPointF(R - 5, B - 30));
  textAt(L + 32, T + 3, QStringLiteral("°C"), Qt::AlignLeft);
  textAt(R - 10, B - 25, QStringLiteral("t"), Qt::AlignLeft);

  // Temperature ticks, labels and the dotted grid.
  const QPen gridPen(QColor(128, 128, 128), 1, Qt::DotLine);
  for (const KswTick& tick : layout.ticks) {
    // The pen is set again for every tick because the grid line of the previous tick leaves the
    // dotted pen active.
    painter.setPen(QPen(Qt::black, 1));
    // Moving up by half a line height centres the label vertically on its tick.
    textAt(L + 45, tick.y - lineHeight / 2, QString::fromStdString(tick.label), Qt::AlignRight);
    painter.drawLine(QPointF(L + 48, tick.y), QPointF(L + 52, tick.y));
    if (tick.grid) {
      painter.setPen(gridPen);
      painter.drawLine(QPointF(L + 52, tick.y), QPointF(R - 15, tick.y));
    }
  }

  // The curve through every point in the order added.
  QPolygonF curve;
  for (const KswMark& mark : layout.marks) curve << QPointF(mark.x, mark.y);
  painter.setPen(QPen(QColor(255, 0, 0), 1, Qt::SolidLine));
  // The curve is drawn before the circles, so the white-filled circles sit on top of it.
  painter.drawPolyline(curve);

  // Ticks on the time axis, circles and the labels that fit.
  for (const KswMark& mark : layout.marks) {
    if (mark.axisTick) {
      painter.setPen(QPen(Qt::black, 1));
      painter.drawLine(QPointF(mark.x, B - 28), QPointF(mark.x, B - 32));
    }
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(mark.x, mark.y), 2, 2);
    painter.setBrush(Qt::NoBrush);
    if (mark.labelled) {
      painter.setPen(Qt::black);
      textAt(mark.x, B - 23, QString::fromStdString(mark.date), Qt::AlignHCenter);
      textAt(mark.x, B - 13, QString::fromStdString(mark.time), Qt::AlignHCenter);
    }
  }
}
