/*
 * Paints every toolbar image and the program icon at run time, with antialiasing, into transparent
 * pixmaps, so no image files are needed. ToolbarIcon picks one drawing routine for each
 * ToolbarImage value on a 24-pixel canvas. Each routine sets its own pens and brushes, so no
 * routine depends on another's painter state. Many outlines sit on half-pixel coordinates: with
 * antialiasing, this puts a one-pixel pen on a single row or column of pixels instead of smearing
 * it across two.
 */
#include "app/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The side length of every toolbar pixmap; the coordinates in the drawing routines assume it.
constexpr int kSize = 24;

void DrawFolder(QPainter& p) {
  p.setPen(QPen(QColor(140, 100, 20), 1.2));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath back;
  back.moveTo(2.5, 6.5);
  back.lineTo(9.5, 6.5);
  back.lineTo(11.5, 8.5);
  back.lineTo(19.5, 8.5);
  back.lineTo(19.5, 19.5);
  back.lineTo(2.5, 19.5);
  back.closeSubpath();
  p.drawPath(back);
  // The lighter front flap is drawn over the back panel and slants right, which makes the folder
  // look open.
  p.setBrush(QColor(250, 220, 120));
  QPainterPath front;
  front.moveTo(2.5, 19.5);
  front.lineTo(6.5, 11.5);
  front.lineTo(22.5, 11.5);
  front.lineTo(19.5, 19.5);
  front.closeSubpath();
  p.drawPath(front);
}

void DrawDisk(QPainter& p) {
  p.setPen(QPen(QColor(30, 50, 110), 1.2));
  p.setBrush(QColor(70, 110, 200));
  p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
  // A white label across the top of the disk and a grey shutter near its bottom.
  p.setBrush(QColor(245, 245, 245));
  p.drawRect(QRectF(6.5, 3.5, 11, 7));
  p.setBrush(QColor(200, 200, 210));
  p.drawRect(QRectF(7.5, 14.5, 9, 6));
}

// A plug and a socket; joined when connected.
void DrawPlug(QPainter& p, bool connected, bool fast) {
  const QColor body = connected ? QColor(40, 150, 60) : QColor(120, 120, 120);
  // When disconnected, the plug moves 2 pixels left and the socket 2 pixels right. Example: the
  // plug's right edge goes from 11.5 to 9.5 and the socket's left edge from 13.5 to 15.5.
  const double gap = connected ? 0.0 : 4.0;
  p.setPen(QPen(Qt::black, 1.0));
  // Socket on the right.
  p.setBrush(body.darker(130));
  p.drawRoundedRect(QRectF(13.5 + gap / 2, 7.5, 6, 9), 1.5, 1.5);
  p.drawLine(QPointF(19.5 + gap / 2, 12), QPointF(23, 12));
  // Plug on the left with two pins.
  p.setBrush(body);
  p.drawRoundedRect(QRectF(4.5 - gap / 2, 7.5, 7, 9), 1.5, 1.5);
  p.drawLine(QPointF(1, 12), QPointF(4.5 - gap / 2, 12));
  p.setPen(QPen(QColor(200, 170, 40), 1.6));
  // When connected, the pins run from 11.5 to 15, reaching into the socket that starts at 13.5.
  // When disconnected, they run from 9.5 to 11.5, which leaves a 4-pixel gap in front of the
  // socket.
  p.drawLine(QPointF(11.5 - gap / 2, 10), QPointF(13.5 - gap / 2 + (connected ? 1.5 : 0), 10));
  p.drawLine(QPointF(11.5 - gap / 2, 14), QPointF(13.5 - gap / 2 + (connected ? 1.5 : 0), 14));
  if (fast) {
    // A lightning bolt across the top right corner.
    QPainterPath bolt;
    bolt.moveTo(18, 0.5);
    bolt.lineTo(13.5, 6.5);
    bolt.lineTo(16.5, 6.5);
    bolt.lineTo(14, 11.5);
    bolt.lineTo(20.5, 4.5);
    bolt.lineTo(17.5, 4.5);
    bolt.closeSubpath();
    p.setPen(QPen(QColor(150, 90, 0), 0.8));
    p.setBrush(QColor(255, 200, 0));
    p.drawPath(bolt);
  }
  if (!connected) {
    p.setPen(QPen(QColor(200, 30, 30), 1.6));
    // A red cross below the gap marks the broken link.
    p.drawLine(QPointF(10, 19), QPointF(14, 23));
    p.drawLine(QPointF(14, 19), QPointF(10, 23));
  }
}

void DrawMagnifier(QPainter& p) {
  p.setPen(QPen(QColor(60, 60, 60), 2.0));
  p.setBrush(QColor(200, 230, 255));
  p.drawEllipse(QRectF(3, 3, 12, 12));
  p.setPen(QPen(QColor(90, 60, 30), 3.0, Qt::SolidLine, Qt::RoundCap));
  // The handle starts at the lens's lower right. Round caps soften its end.
  p.drawLine(QPointF(14, 14), QPointF(20.5, 20.5));
}

void DrawFactory(QPainter& p) {
  p.setPen(QPen(QColor(70, 40, 30), 1.0));
  p.setBrush(QColor(180, 80, 60));
  // A sawtooth roof of two slopes with a tall chimney block on the right; two lit windows are
  // added below.
  QPainterPath building;
  building.moveTo(2.5, 21.5);
  building.lineTo(2.5, 11.5);
  building.lineTo(8.5, 14.5);
  building.lineTo(8.5, 11.5);
  building.lineTo(14.5, 14.5);
  building.lineTo(14.5, 4.5);
  building.lineTo(19.5, 4.5);
  building.lineTo(19.5, 21.5);
  building.closeSubpath();
  p.drawPath(building);
  p.setBrush(QColor(255, 230, 120));
  p.drawRect(QRectF(5, 17, 3, 2.5));
  p.drawRect(QRectF(11, 17, 3, 2.5));
}

void DrawRegisterArrow(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1.0));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 4.5, 13, 15));
  p.setFont(QFont(QStringLiteral("Sans"), 7, QFont::Bold));
  p.setPen(QColor(20, 60, 160));
  // The text is centred in the same rectangle as the white sheet. The arrow is drawn afterwards so
  // that it overlaps the sheet's right edge.
  p.drawText(QRectF(3.5, 4.5, 13, 15), Qt::AlignCenter, QStringLiteral("0F"));
  p.setPen(QPen(QColor(210, 120, 0), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(14, 12), QPointF(22, 12));
  p.drawLine(QPointF(18.5, 8.5), QPointF(22, 12));
  p.drawLine(QPointF(18.5, 15.5), QPointF(22, 12));
}

void DrawCheck(QPainter& p) {
  p.setPen(QPen(QColor(20, 130, 40), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // Three points give a short stroke down and a long stroke up.
  p.drawPolyline(QPolygonF({QPointF(4, 13), QPointF(10, 19), QPointF(20, 5)}));
}

void DrawClock(QPainter& p) {
  p.setPen(QPen(QColor(40, 40, 40), 1.4));
  p.setBrush(QColor(250, 250, 235));
  p.drawEllipse(QRectF(2.5, 2.5, 19, 19));
  p.setPen(QPen(QColor(40, 40, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
  // Both hands start at the centre of the 19-pixel face, at (12, 12).
  p.drawLine(QPointF(12, 12), QPointF(12, 6));
  p.drawLine(QPointF(12, 12), QPointF(16.5, 14.5));
}

}  // namespace

QIcon ToolbarIcon(ToolbarImage image) {
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A value with no case here gives a fully transparent icon.
  switch (image) {
    case ToolbarImage::FileOpen: DrawFolder(p); break;
    case ToolbarImage::FileSave: DrawDisk(p); break;
    case ToolbarImage::ReaderOpen: DrawPlug(p, true, false); break;
    case ToolbarImage::ReaderClosed: DrawPlug(p, false, false); break;
    case ToolbarImage::ReaderOpenFast: DrawPlug(p, true, true); break;
    case ToolbarImage::ReaderClosedFast: DrawPlug(p, false, true); break;
    case ToolbarImage::ScanPorts: DrawMagnifier(p); break;
    case ToolbarImage::FactoryDefaults: DrawFactory(p); break;
    case ToolbarImage::SetRegisterNow: DrawRegisterArrow(p); break;
    case ToolbarImage::ApplySettings: DrawCheck(p); break;
    case ToolbarImage::SetTimeout: DrawClock(p); break;
  }
  // Painting is ended before the pixmap is copied into the icon, instead of waiting for the
  // painter to leave scope.
  p.end();
  return QIcon(pixmap);
}

QIcon ApplicationIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A reader module with radio waves.
  p.setPen(QPen(QColor(30, 40, 80), 1.2));
  p.setBrush(QColor(60, 90, 170));
  p.drawRoundedRect(QRectF(3.5, 9.5, 15, 19), 2.5, 2.5);
  p.setBrush(QColor(120, 220, 120));
  p.drawEllipse(QRectF(8, 22, 5, 4));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(230, 120, 20), 2.2, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) {
    const double r = 5.0 + 4.5 * i;
    // The arcs share the centre (18, 12) and have radii 5, 9.5 and 14. Qt measures angles in
    // sixteenths of a degree, so each arc runs from 20 to 90 degrees, from near three o'clock up
    // to twelve.
    p.drawArc(QRectF(18 - r, 12 - r, 2 * r, 2 * r), 20 * 16, 70 * 16);
  }
  p.end();
  return QIcon(pixmap);
}
