#pragma once
// Game time. `deltaTime()` is the frame time inside a frame and the fixed step inside a physics
// step. A time scale of 0 stops physics steps and scaled waits, not frames.

#include <cstdint>

namespace engine {

class Time {
 public:
  /// Scaled seconds of this frame, or the fixed step while a physics step runs.
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime();            // seconds per physics step, default 0.02
  static void SetFixedDeltaTime(float seconds);  // > 0
  static float timeScale();                 // default 1, ≥ 0
  static void SetTimeScale(float scale);
  /// Scaled seconds since start (at the start of this frame; inside a step, the step's time).
  static double time();
  static double fixedTime();
  static double unscaledTime();
  static double realtimeSinceStartup();
  /// Scaled seconds since the active scene was loaded.
  static double timeSinceLevelLoad();
  static uint64_t frameCount();
  static uint64_t fixedStepCount();
  /// Largest amount of simulated time per frame (seconds), default 1/3.
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);
  static bool inFixedTimeStep();

 private:
  friend class World;
  friend class SceneManager;
  struct State {
    float delta = 0;
    float unscaledDelta = 0;
    float fixedDelta = 0.02f;
    float scale = 1;
    float maxDelta = 1.0f / 3.0f;
    double time = 0;
    double fixedTime = 0;
    double unscaledTime = 0;
    double levelLoadTime = 0;
    uint64_t frame = 0;
    uint64_t fixedSteps = 0;
    bool inFixed = false;
    double accumulator = 0;
  };
  static State& state();
};

}  // namespace engine
