#pragma once
// A point whose surroundings keep full simulation detail: the hero and the game camera carry one.
// Systems that lower the cost of far agents (the crowd's steering, far figures' poses, far cars'
// sensing and upkeep) measure the distance to the nearest enabled focus on an active entity.
// With no focus in the world every agent keeps full detail, so scenes and tests without one
// behave exactly as before.
//
// Positions are taken once per frame (on the first question of the frame, keyed on
// Time::frameCount), so every system of a frame sees the same foci.

#include <cstdint>

#include "engine/core/Reflect.h"
#include "engine/core/Vector3.h"

namespace engine {

class DetailFocus : public Component {
 public:
  static constexpr int kMaxFoci = 4;

  static void Reflect(TypeBuilder<DetailFocus>& t) {}

  /// Number of foci this frame (enabled, on active entities; at most kMaxFoci).
  static int Count();
  /// Position of focus `i` (0 <= i < Count()) at the start of this frame's questions.
  static Vector3 Position(int i);
  /// Squared distance from `p` to the nearest focus; 0 when there is no focus.
  static float NearestSqr(Vector3 p);
  /// True when `p` is within `radius` metres of some focus, or when there is none.
  static bool Near(Vector3 p, float radius);
  /// True on one frame in `period` for `key` (an entity's id, say): spreads work done at a
  /// reduced rate evenly over the frames. Always true for period <= 1.
  static bool OnTurn(uint64_t key, int period);
  /// A stagger key for an entity's instance id. Agents spawned from one template take instance
  /// ids a fixed count apart, so raw ids would line their turns up (all on one frame when the
  /// count is a multiple of the period); the high bits of a golden-ratio product spread them.
  static uint64_t TurnKey(uint32_t instanceId) { return (uint64_t{instanceId} * 0x9E3779B97F4A7C15ull) >> 40; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

}  // namespace engine
