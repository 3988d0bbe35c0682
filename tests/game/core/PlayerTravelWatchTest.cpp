// Components that sleep while the player is far from their radius (the despawn check, dark traffic
// lights) still act on exactly the frame an every-frame check would have: however the player
// moves (walking, driving, a teleport, another player transform), and when the entity moves
// itself.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "game/core/PlayerTravelWatch.h"
#include "game/traffic/DestroyGameObject.h"
#include "game/traffic/Node.h"
#include "game/traffic/TrafficLight.h"
#include "game/traffic/TrafficPlayer.h"
#include "support/SceneFixture.h"

using namespace engine;
using namespace game;

namespace {

// A scripted move applied between frames: frame index, player entity, the entity watched, and a
// spare transform a case may register as the traffic's player instead.
using Script = std::function<void(int, Entity&, Entity&, Transform&)>;

struct Motion {
  const char* what;
  Script step;
};

Vector3 Along(float metres) { return {0, 0, metres}; }

}  // namespace

TEST(PlayerTravelWatch, ADespawnCheckAsleepInsideItsRadiusRemovesTheEntityOnTheFirstFrameBeyondIt) {
  const float dt = engine::test::SceneFixture::kFrame;
  const std::vector<Motion> motions{
      {"the player walks away at 6 m/s", [dt](int, Entity& p, Entity&, Transform&) { p.transform().SetPosition(p.transform().position() + Along(6 * dt)); }},
      {"the player drives away at 45 m/s", [dt](int, Entity& p, Entity&, Transform&) { p.transform().SetPosition(p.transform().position() + Along(45 * dt)); }},
      {"the player is teleported 300 m after 2 s",
       [](int k, Entity& p, Entity&, Transform&) {
         if (k == 60) p.transform().SetPosition(Along(300));
       }},
      {"the entity runs off at 30 m/s", [dt](int, Entity&, Entity& e, Transform&) { e.transform().SetPosition(e.transform().position() - Along(30 * dt)); }},
      {"another transform far away becomes the player",
       [](int k, Entity&, Entity&, Transform& spare) {
         if (k == 45) TrafficPlayer::Set(&spare);
       }},
  };
  for (const Motion& m : motions) {
    SCOPED_TRACE(m.what);
    engine::test::SceneFixture f;
    Entity* player = f.Create("Player");
    player->tag = "Player";
    Entity* spare = f.Create("Spare");
    spare->transform().SetPosition(Along(400));
    Entity* walker = f.Create("Walker");
    walker->transform().SetPosition(Along(-20));
    auto* despawn = walker->AddComponent<DestroyGameObject>();
    despawn->clearDistance = 150;
    Ref<Entity> alive = walker;
    int expectedFrame = -1, removedFrame = -1, suspendedFrames = 0;
    for (int k = 0; k < 1200 && removedFrame < 0; ++k) {
      m.step(k, *player, *walker, spare->transform());
      // What an every-frame check sees in this frame's Update.
      Transform* p = TrafficPlayer::Get();
      if (expectedFrame < 0 && Vector3::Distance(p->position(), walker->transform().position()) > despawn->clearDistance) expectedFrame = k;
      suspendedFrames += despawn->updatesSuspended();
      f.Step();
      if (!alive) removedFrame = k;
    }
    TrafficPlayer::Set(nullptr);
    EXPECT_GE(expectedFrame, 0);
    EXPECT_EQ(removedFrame, expectedFrame);
    EXPECT_GT(suspendedFrames, 0) << "the check slept on the way";
  }
}

TEST(PlayerTravelWatch, ADarkTrafficLightLightsOnTheFrameThePlayerComesWithinReachAndGoesDarkOnTheFrameHeLeaves) {
  const float dt = engine::test::SceneFixture::kFrame;
  // The player's distance to the light's node over the run; the lamp must follow it frame by frame.
  const std::vector<std::pair<const char*, std::function<float(int)>>> paths{
      {"walking in from 260 m at 2 m/s and back", [dt](int k) { return k < 1200 ? 260 - 2 * dt * k : 260 - 2 * dt * (2400 - k); }},
      {"driving past at 40 m/s", [dt](int k) { return 600 - 40 * dt * k; }},
      {"teleported in and out", [](int k) { return k < 100 ? 900.0f : k < 200 ? 150.0f : k < 300 ? 2000.0f : 199.0f; }},
  };
  for (const auto& [what, distance] : paths) {
    SCOPED_TRACE(what);
    engine::test::SceneFixture f;
    Entity* player = f.Create("Player");
    player->tag = "Player";
    Entity* nodeEntity = f.Create("1");
    nodeEntity->AddComponent<Node>()->trafficMode = TrafficMode::Go;
    Entity* pole = f.Create("TrafficLight");
    Entity* green = f.Create("Green");
    auto* light = pole->AddComponent<TrafficLight>();
    light->currentNode = &nodeEntity->transform();
    light->greenLight = green;
    int mismatches = 0, suspendedFrames = 0;
    for (int k = 0; k < 2400; ++k) {
      const float d = distance(k);
      player->transform().SetPosition(Along(d));
      suspendedFrames += light->updatesSuspended();
      f.Step();
      mismatches += green->activeSelf() != (std::abs(d) <= TrafficLight::kShowDistance);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(suspendedFrames, 100) << "dark and far, the light slept";
  }
}
