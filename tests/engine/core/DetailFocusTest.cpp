// Detail foci: where far-agent detail is measured from, and the staggering of reduced-rate work.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/DetailFocus.h"
#include "support/SceneFixture.h"

using namespace engine;
using engine::test::SceneFixture;

// Checks the process-wide set of detail foci that distance questions are measured against, and the
// scheme that shares reduced-rate work out over frames. Foci join and leave the set through their
// component's enabled state and their entity's active state, and the tests step a frame before
// they look at the outcome. OnTurn says whether a key's turn falls in the current frame, while
// TurnKey turns instance ids into keys that spread evenly.
TEST(DetailFocusTest, WithoutAFocusEverythingIsNearAndFociCountOnlyWhileEnabledAndActive) {
  SceneFixture f;
  f.Step();
  EXPECT_EQ(DetailFocus::Count(), 0);
  EXPECT_TRUE(DetailFocus::Near({5000, 0, 0}, 1));
  // With no focus the squared distance is 0, which makes everything near at any radius.
  EXPECT_EQ(DetailFocus::NearestSqr({5000, 0, 0}), 0.0f);

  Entity* hero = f.Create("hero");
  hero->transform().SetPosition({10, 0, 0});
  auto* heroFocus = hero->AddComponent<DetailFocus>();
  Entity* camera = f.Create("camera");
  camera->transform().SetPosition({-100, 0, 0});
  camera->AddComponent<DetailFocus>();
  f.Step();
  EXPECT_EQ(DetailFocus::Count(), 2);
  // 3 along x and 4 along y from the hero at x = 10: 9 + 16 = 25, a squared distance.
  EXPECT_FLOAT_EQ(DetailFocus::NearestSqr({13, 4, 0}), 25.0f);    // the hero's
  EXPECT_FLOAT_EQ(DetailFocus::NearestSqr({-97, 0, 4}), 25.0f);   // the camera's
  // Exactly 30 from the hero, so the radius itself counts as near; 30.5 does not.
  EXPECT_TRUE(DetailFocus::Near({40, 0, 0}, 30));
  EXPECT_FALSE(DetailFocus::Near({40.5f, 0, 0}, 30));

  // Positions are those of the frame's first question: a move shows from the next frame.
  hero->transform().SetPosition({500, 0, 0});
  EXPECT_FLOAT_EQ(DetailFocus::NearestSqr({10, 0, 0}), 0.0f);
  f.Step();
  EXPECT_FLOAT_EQ(DetailFocus::NearestSqr({500, 0, 3}), 9.0f);

  heroFocus->SetEnabled(false);
  f.Step();
  EXPECT_EQ(DetailFocus::Count(), 1);
  // The point is where the hero stands, but with that focus off the nearest one is the camera, 600
  // away.
  EXPECT_FALSE(DetailFocus::Near({500, 0, 0}, 30));
  heroFocus->SetEnabled(true);
  camera->SetActive(false);
  f.Step();
  // Must hold before Position(0) is asked for, so a failure ends the test here.
  ASSERT_EQ(DetailFocus::Count(), 1);
  EXPECT_FLOAT_EQ(DetailFocus::Position(0).x, 500.0f);

  f.world.Destroy(hero);
  f.Step(2);
  EXPECT_EQ(DetailFocus::Count(), 0);
  EXPECT_TRUE(DetailFocus::Near({5000, 0, 0}, 1));
}

TEST(DetailFocusTest, AWorldTornDownWithItsFociLeavesNoneBehind) {
  {
    SceneFixture f;
    f.Create("hero")->AddComponent<DetailFocus>();
    f.Step();
    EXPECT_EQ(DetailFocus::Count(), 1);
  }
  // The set outlives the world, so a focus left in it would be counted in this second world.
  SceneFixture next;
  next.Step();
  EXPECT_EQ(DetailFocus::Count(), 0);
}

TEST(DetailFocusTest, ReducedRateWorkComesOnceEveryPeriodAndSpreadsOverTheFrames) {
  SceneFixture f;
  for (int period : {1, 2, 3, 4}) {
    std::vector<int> turns(8, 0);
    std::vector<int> perFrame;
    // Three full periods, so each key must get exactly three turns, whatever frame number the loop
    // starts on.
    for (int frame = 0; frame < period * 3; ++frame) {
      f.Step();
      int n = 0;
      for (uint64_t key = 0; key < turns.size(); ++key)
        if (DetailFocus::OnTurn(key, period)) ++turns[key], ++n;
      perFrame.push_back(n);
    }
    for (int t : turns) EXPECT_EQ(t, 3) << "period " << period;
    // The share is rounded up: 8 keys over a period of 3 allow (8 + 2) / 3 = 3 in one frame.
    for (int n : perFrame) EXPECT_LE(n, (8 + period - 1) / period) << "period " << period;
  }
}

TEST(DetailFocusTest, TurnKeysOfIdsAFixedStrideApartSpreadOverThePhases) {
  // Copies of one template take instance ids a fixed count apart; raw ids 64 apart would all
  // share one phase of a period of 2 or 4.
  for (int period : {2, 3, 4, 8}) {
    std::vector<int> perPhase(period, 0);
    for (uint32_t i = 0; i < 64; ++i) ++perPhase[DetailFocus::TurnKey(1000 + 64 * i) % period];
    const int mean = 64 / period;
    // Evenness is asked for loosely: a period of 8 has a mean of 8 per phase and accepts 4 to 13.
    for (int n : perPhase) {
      EXPECT_GE(n, mean / 2) << "period " << period;
      EXPECT_LE(n, mean * 3 / 2 + 1) << "period " << period;
    }
  }
}
