/*
 * Snaps the moving rectangle one axis at a time. The horizontal shift is collected first from the
 * screen's sides and from the sides of windows that overlap vertically, and it is applied. The
 * vertical shift is then found with the already shifted rectangle. Consider keeps the smallest
 * qualifying shift on each axis.
 */
#include "app/window_snap.h"

#include <cstdlib>
#include <optional>

namespace {

// Keeps the smallest shift that puts `edge` on `target` when they are closer than `distance`.
void Consider(std::optional<int>& best, int edge, int target, int distance) {
  const int shift = target - edge;
  // The comparison is strict: with a distance of 8, a gap of 7 snaps and a gap of 8 does not. When
  // two shifts are equally small, the one found first is kept.
  if (std::abs(shift) >= distance) return;
  if (!best || std::abs(shift) < std::abs(*best)) best = shift;
}

// The intervals are half-open, so windows that only touch along an edge do not count as
// overlapping.
bool Overlap(int aStart, int aEnd, int bStart, int bEnd) { return aStart < bEnd && bStart < aEnd; }

}  // namespace

SnapRect SnapWindowRect(const SnapRect& moving, const SnapRect& screen, std::span<const SnapRect> others, int distance) {
  SnapRect r = moving;

  std::optional<int> dx;
  Consider(dx, r.left, screen.left, distance);
  Consider(dx, r.right, screen.right, distance);
  for (const SnapRect& o : others) {
    if (!Overlap(r.top, r.bottom, o.top, o.bottom)) continue;
    for (int target : {o.left, o.right}) {
      Consider(dx, r.left, target, distance);
      Consider(dx, r.right, target, distance);
    }
  }
  if (dx) {
    r.left += *dx;
    r.right += *dx;
  }

  std::optional<int> dy;
  Consider(dy, r.top, screen.top, distance);
  Consider(dy, r.bottom, screen.bottom, distance);
  for (const SnapRect& o : others) {
    // The overlap test uses the horizontally snapped position, so the horizontal snap can change
    // which windows give vertical targets.
    if (!Overlap(r.left, r.right, o.left, o.right)) continue;
    for (int target : {o.top, o.bottom}) {
      Consider(dy, r.top, target, distance);
      Consider(dy, r.bottom, target, distance);
    }
  }
  if (dy) {
    r.top += *dy;
    r.bottom += *dy;
  }
  return r;
}
