#pragma once
// The hero's fixed walk for the city benchmarks: four legs (forward, right, back, left, relative
// to the camera as the player's controls are) of `legSeconds` each, sprinting through the second
// half of every leg, repeated. Written straight into the virtual input layer before each frame.

namespace bench {

class HeroLoop {
 public:
  explicit HeroLoop(float legSeconds = 6.0f) : legSeconds_(legSeconds) {}
  /// Sets the axes and the sprint button for game time `t` (seconds since the loop started).
  void Apply(double t);
  /// Releases everything.
  void Stop();

 private:
  float legSeconds_;
  bool sprinting_ = false;
};

}  // namespace bench
