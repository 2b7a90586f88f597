#pragma once
// Snapping of a dragged window to screen edges and to the edges of other windows. No Qt here.
#include <span>

// Edges in screen pixels; right and bottom are the coordinates just past the window.
struct SnapRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const SnapRect&) const = default;
};

// The window `moving` (already placed at the cursor minus the grab offset) shifted, keeping its
// size, so that an edge less than `distance` pixels from a target edge lies exactly on it.
// Targets: the matching edges of `screen`; the left and right edges of every window in `others`
// that overlaps `moving` vertically, and the top and bottom edges of every one that overlaps it
// horizontally (the facing edge and the same-side edge both count). Each axis takes the nearest
// target.
SnapRect SnapWindowRect(const SnapRect& moving, const SnapRect& screen, std::span<const SnapRect> others, int distance);
