#pragma once
// A world with an empty scene, stepped headless at a fixed frame time. Tests build entities in
// code, step frames and assert on state:
//
//   SceneFixture f;
//   auto* e = f.world.CreateEntity("Box");
//   e->AddComponent<Rigidbody>();
//   f.StepSeconds(2);

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

namespace engine::test {

class SceneFixture {
 public:
  static constexpr float kFrame = 1.0f / 30.0f;  // seconds per frame, as the headless game runs

  SceneFixture() {
    Log::Clear();
    // Lines stay in the log for assertions; SKYREACH_TEST_VERBOSE=1 also echoes them.
    Log::SetEchoLevel(std::getenv("SKYREACH_TEST_VERBOSE") ? LogLevel::Debug : static_cast<LogLevel>(99));
    world.scenes().NewEmptyScene("Test");
  }

  World world;

  Entity* Create(const std::string& name = "Entity") { return world.CreateEntity(name); }
  void Step(int frames = 1, float dt = kFrame) {
    for (int i = 0; i < frames; ++i) world.Frame(dt);
  }
  /// Steps whole frames until at least `seconds` of real frame time have passed.
  void StepSeconds(float seconds, float dt = kFrame) {
    const int frames = static_cast<int>(seconds / dt + 0.999f);
    Step(frames, dt);
  }
  /// Loads a scene document built in the test.
  void LoadJson(const Json& doc, const std::string& name = "Test") { world.scenes().LoadSceneFromJson(doc, name, -1, name + ".json"); }
};

}  // namespace engine::test
