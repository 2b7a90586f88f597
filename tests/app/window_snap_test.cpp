/*
 * Checks SnapWindowRect, which moves a window rectangle onto nearby screen edges and onto the
 * edges of other windows without changing its size. Each case gives the moving rectangle, the
 * other windows and the expected result, with a snap distance of 8 on a 1920 by 1080 screen.
 */
#include "app/window_snap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a rectangle from a position and a size, with right = left + width and bottom = top +
// height.
SnapRect At(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }

const SnapRect kScreen = At(0, 0, 1920, 1080);

struct SnapCase {
  const char* what;
  SnapRect moving;
  std::vector<SnapRect> others;
  SnapRect expected;
};

TEST(WindowSnap, Cases) {
  const SnapRect tool = At(100, 200, 300, 400);  // left 100, right 400, top 200, bottom 600
  // Distances below 8 snap and 8 does not: a left edge at 7 moves to 0, while one at 8 stays. A
  // 500-wide window at 1415 ends at 1915, 5 short of 1920, so it moves to 1420. Window edges snap
  // only when the two windows overlap on the other axis, and sharing only a corner is not an
  // overlap.
  const SnapCase cases[] = {
      {"left screen edge within 7 pixels", At(7, 300, 500, 300), {}, At(0, 300, 500, 300)},
      {"8 pixels is too far", At(8, 300, 500, 300), {}, At(8, 300, 500, 300)},
      {"negative offset snaps back to the edge", At(-5, 300, 500, 300), {}, At(0, 300, 500, 300)},
      {"top screen edge", At(600, 3, 500, 300), {}, At(600, 0, 500, 300)},
      {"right and bottom screen edges", At(1415, 776, 500, 300), {}, At(1420, 780, 500, 300)},
      {"facing edge: left to the tool's right", At(405, 250, 500, 300), {tool}, At(400, 250, 500, 300)},
      {"same-side edge: left to the tool's left", At(96, 650, 200, 100), {At(100, 200, 300, 500)},
       At(100, 650, 200, 100)},
      {"facing edge: right to the tool's left", At(-403, 300, 500, 100), {tool}, At(-400, 300, 500, 100)},
      {"no vertical overlap, no horizontal snap", At(405, 700, 500, 300), {tool}, At(405, 700, 500, 300)},
      {"touching only at a corner is no overlap", At(405, 600, 500, 300), {tool}, At(405, 600, 500, 300)},
      {"facing edge: top to the tool's bottom", At(150, 604, 500, 300), {tool}, At(150, 600, 500, 300)},
      {"facing edge: bottom to the tool's top", At(150, -105, 200, 300), {tool}, At(150, -100, 200, 300)},
      {"nearest target wins", At(402, 250, 500, 300), {tool, At(396, 900, 10, 10)}, At(400, 250, 500, 300)},
      {"both axes at once", At(404, 5, 500, 300), {tool}, At(400, 0, 500, 300)},
  };
  for (const SnapCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The last argument is the snap distance, and every case also checks that width and height are
    // unchanged.
    const SnapRect r = SnapWindowRect(c.moving, kScreen, c.others, 8);
    EXPECT_EQ(r, c.expected) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(r.Width(), c.moving.Width());
    EXPECT_EQ(r.Height(), c.moving.Height());
  }
}

}  // namespace
