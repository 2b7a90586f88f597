/*
 * Paints the activity LED's three looks once each and hands them out by icon. DrawLed layers a
 * grey bezel ring, a shaded lens in the given body colour and a soft white highlight on a
 * transparent pixmap. LedPixmap keeps one function-local static per look and returns the one that
 * matches the icon.
 */
#include "terminal/led_icons.h"

#include <QPainter>
#include <QRadialGradient>

namespace {
QPixmap DrawLed(QColor body) {
  const qreal ratio = 2.0;  // drawn at twice the size so that it stays round on high-density screens
  // With kLedSize 19 the backing store is 38 x 38 pixels; the device pixel ratio of 2 makes it lay
  // out as 19 x 19.
  QPixmap pixmap(static_cast<int>(kLedSize * ratio), static_cast<int>(kLedSize * ratio));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by 1.5 on every side, so the 16-wide ring's antialiased edge stays inside the pixmap.
  const QRectF ring(1.5, 1.5, kLedSize - 3.0, kLedSize - 3.0);
  // Bezel.
  QLinearGradient bezel(ring.topLeft(), ring.bottomRight());
  bezel.setColorAt(0, QColor(90, 90, 90));
  bezel.setColorAt(1, QColor(220, 220, 220));
  p.setPen(Qt::NoPen);
  p.setBrush(bezel);
  p.drawEllipse(ring);
  // Lens with a highlight towards the top left.
  const QRectF lens = ring.adjusted(2, 2, -2, -2);
  // The lens is 12 wide, so the glow centre moves 2.16 up and left and its radius is 8.4, which
  // puts the darkest stop just past the lens edge.
  QRadialGradient glow(lens.center() - QPointF(lens.width() * 0.18, lens.height() * 0.18), lens.width() * 0.7);
  glow.setColorAt(0.0, body.lighter(170));
  glow.setColorAt(0.45, body);
  glow.setColorAt(1.0, body.darker(160));
  p.setBrush(glow);
  p.drawEllipse(lens);
  p.setBrush(QColor(255, 255, 255, 110));
  p.drawEllipse(QRectF(lens.left() + lens.width() * 0.22, lens.top() + lens.height() * 0.16, lens.width() * 0.3,
                       lens.height() * 0.22));
  return pixmap;
}
}  // namespace

QPixmap LedPixmap(LedIcon icon) {
  // Each look is drawn on the first call only; later calls hand out the same pixmaps.
  static const QPixmap idle = DrawLed(QColor(0, 90, 0));
  static const QPixmap data = DrawLed(QColor(40, 235, 40));
  static const QPixmap addressed = DrawLed(QColor(230, 20, 20));
  switch (icon) {
    case LedIcon::Data: return data;
    case LedIcon::Addressed: return addressed;
    // Idle and any other value get the dark green look.
    default: return idle;
  }
}
