/*
 * Links Qt windows to SnapWindowRect. Each window added to the snapper gets it as an event filter.
 * After every Move of a visible window, the window is moved again to its snapped frame position.
 * Weak pointers let destroyed windows simply drop out of the target list. The moving_ flag and the
 * Suspend counter both turn the filter's snapping off.
 */
#include "app/window_snapper.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "app/window_snap.h"

namespace {
// QRect::right() is left + width - 1, so right and bottom are built from the width and height to
// get the exclusive edges SnapRect expects.
SnapRect ToSnap(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
}  // namespace

void CWindowSnapper::AddWindow(QWidget* window) {
  windows_.emplace_back(window);
  window->installEventFilter(this);
}

QPoint CWindowSnapper::SnappedPosition(QWidget* window, QPoint frameTopLeft) const {
  QRect frame = window->frameGeometry();
  frame.moveTopLeft(frameTopLeft);
  QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
  // With no screen at all, a 65536-pixel square from the origin serves as the screen area.
  const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 1 << 16, 1 << 16);
  std::vector<SnapRect> others;
  for (const QPointer<QWidget>& other : windows_) {
    // Destroyed windows, the moved window itself and hidden windows give no targets.
    if (other.isNull() || other.data() == window || !other->isVisible()) continue;
    others.push_back(ToSnap(other->frameGeometry()));
  }
  const SnapRect snapped = SnapWindowRect(ToSnap(frame), ToSnap(area), others, snapDistance);
  return {snapped.left, snapped.top};
}

bool CWindowSnapper::eventFilter(QObject* watched, QEvent* event) {
  // The window system moves the window while its caption is dragged; where it lets us place
  // the window, it is put on the snapped position right after each move.
  if (event->type() == QEvent::Move && !moving_ && suspended_ == 0) {
    auto* window = qobject_cast<QWidget*>(watched);
    if (window != nullptr && window->isVisible() && window->isWindow()) {
      const QPoint current = window->frameGeometry().topLeft();
      const QPoint target = SnappedPosition(window, current);
      if (target != current) {
        // The move() below raises its own Move event. moving_ keeps the filter from snapping that
        // event again.
        moving_ = true;
        window->move(target);
        moving_ = false;
      }
    }
  }
  // The event is never consumed, so the window still handles its move normally.
  return QObject::eventFilter(watched, event);
}
