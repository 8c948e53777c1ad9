// The about box's title animation without a display: the spacing of every frame, the flag that
// lets one animation run at a time and stops it on closing, and where the lines go.
#include "aboutanimation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace graphview;

std::vector<int32_t> framesOf(TextAnimation animation) {
  std::vector<int32_t> frames;
  int32_t spacing = 0;
  while (animation.next(spacing) && frames.size() < 1000) frames.push_back(spacing);
  return frames;
}

TEST(AboutAnimationTest, LettersCloseInThenSpringBack) {
  std::vector<int32_t> expected;
  for (int32_t s = 127; s >= -4; --s) expected.push_back(s);
  for (int32_t s : {-3, -2, -2, -1, -1}) expected.push_back(s);
  EXPECT_EQ(framesOf(TextAnimation(AboutAnimation::kStartSpacing, AboutAnimation::kTargetSpacing)), expected);
}

TEST(AboutAnimationTest, ShortRunsFollowTheSameRules) {
  struct Case {
    int32_t start, target;
    std::vector<int32_t> frames;
  };
  const Case cases[] = {
      {0, -1, {-1, -2, -3, -4, -3, -2, -2, -1, -1}},
      {-2, -2, {-3, -4, -3, -2, -2}},
      {-3, -3, {-4, -3, -3}},
  };
  for (const Case& c : cases) EXPECT_EQ(framesOf(TextAnimation(c.start, c.target)), c.frames) << c.start;
}

TEST(AboutAnimationTest, OneAnimationAtATimeAndClosingStopsIt) {
  AboutAnimation animation;
  ASSERT_TRUE(animation.begin());
  EXPECT_FALSE(animation.begin());
  std::vector<int32_t> drawn;
  int waits = 0;
  // The box is closed during the fifth frame's wait.
  const int32_t frames = animation.animateText([&](int32_t spacing) { drawn.push_back(spacing); },
                                               [&] {
                                                 if (++waits == 5) animation.closeRequested();
                                               });
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(drawn, (std::vector<int32_t>{127, 126, 125, 124, 123}));
  EXPECT_FALSE(animation.animating());
  // Once stopped, a following text draws nothing.
  EXPECT_EQ(animation.animateText([](int32_t) { FAIL(); }, [] {}), 0);
  // A finished animation lets the next one start.
  ASSERT_TRUE(animation.begin());
  EXPECT_EQ(animation.animateText([](int32_t) {}, [] {}), 137);
  animation.end();
  EXPECT_FALSE(animation.animating());
  EXPECT_TRUE(animation.begin());
}

TEST(AboutAnimationTest, TitleLinesAndFrameRectangles) {
  // 22, 14 and 12 points in twips; 15 twips to the pixel.
  const TitleLayout layout = titleLayout(525, 345, 300, 15);
  EXPECT_EQ(layout.secondLineY, 35);
  EXPECT_DOUBLE_EQ(layout.versionY, 525 + 345 + 150);
  EXPECT_EQ(titleLayout(530, 0, 0, 15).secondLineY, 35);  // whole pixels, cut
  EXPECT_EQ(titleLayout(299, 0, 45, 15).versionY, 299 + 22.5);

  struct Case {
    int32_t x, y, width, height, box;
    Rect frame;
  };
  const Case cases[] = {
      {0, 0, 100, 30, 221, {0, 0, 104, 30}},
      {0, 35, 2000, 20, 221, {0, 35, 221, 55}},  // wide spacing is cut at the box
      {0, 0, 218, 30, 221, {0, 0, 221, 30}},
  };
  for (const Case& c : cases) EXPECT_EQ(textFrameRect(c.x, c.y, c.width, c.height, c.box), c.frame) << c.width;
}

}  // namespace
