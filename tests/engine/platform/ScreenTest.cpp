/*
 * Checks how the static Screen state filters requests, stores the valid ones and passes them to
 * the installed hooks, with a reset around each test so that neither values nor hooks carry over.
 */
#include "engine/platform/Screen.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace engine {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { Screen::Reset(); }
  void TearDown() override { Screen::Reset(); }
};

TEST_F(ScreenTest, ResolutionRequestsReachTheWindowOwnerAndInvalidOnesAreIgnored) {
  std::vector<std::tuple<int, int, bool>> applied;
  Screen::SetResolutionHook([&](int w, int h, bool full) { applied.emplace_back(w, h, full); });

  Screen::SetResolution(960, 540, true);
  Screen::SetResolution(0, 540, false);
  Screen::SetResolution(960, -1, false);
  EXPECT_EQ(applied, (std::vector<std::tuple<int, int, bool>>{{960, 540, true}}));
  // The requested size can be read back at once, before any window size has been reported.
  EXPECT_EQ(Screen::Width(), 960);
  EXPECT_EQ(Screen::Height(), 540);
  EXPECT_TRUE(Screen::FullScreen());

  // The window manager may give a different size; that is what the game then reads.
  Screen::NotifyWindowSize(1920, 1080);
  EXPECT_EQ(Screen::Width(), 1920);
  EXPECT_EQ(Screen::Height(), 1080);
}

TEST_F(ScreenTest, SleepTimeoutKeepsValidRequestsAndPassesThemOn) {
  std::vector<int> applied;
  Screen::SetSleepHook([&](int v) { applied.push_back(v); });
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);

  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  Screen::SetSleepTimeout(0);
  Screen::SetSleepTimeout(-7);
  Screen::SetSleepTimeout(120);
  // 0 and -7 never reach the hook, and the accepted values arrive in the order of the calls.
  EXPECT_EQ(applied, (std::vector<int>{SleepTimeout::NeverSleep, 120}));
  EXPECT_EQ(Screen::sleepTimeout(), 120);
}

}  // namespace
}  // namespace engine
