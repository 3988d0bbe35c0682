#pragma once
// The hero's fixed walk for the city benchmarks: a square of four legs (north, east, south, west
// on the controls' axes) of `legSeconds` each, repeated; from the hero start in the downtown
// square the laps stay inside the square. Optionally sprinting through the last `sprintShare` of
// every leg (sprints push the hero forward hard, so the laps drift). Written
// into the input layer before each frame, as the input script does (device axes, the virtual
// "Sprint" button).

namespace bench {

class HeroLoop {
 public:
  explicit HeroLoop(float legSeconds = 4.0f, float sprintShare = 0.0f) : legSeconds_(legSeconds), sprintShare_(sprintShare) {}
  /// Sets the axes and the sprint button for game time `t` (seconds since the loop started).
  void Apply(double t);
  /// Releases everything.
  void Stop();

 private:
  float legSeconds_, sprintShare_;
  bool sprinting_ = false;
};

}  // namespace bench
