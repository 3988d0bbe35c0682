#pragma once
// Runs every animator: in the Animate phase of each frame (update mode Normal, with the frame's
// scaled delta time) or in each physics step before the simulation (AnimatePhysics, with the
// fixed step). Animators on inactive entities or switched off keep their pose and state.
//
// Pose level of detail: a figure farther than `detailRadius` from every engine::DetailFocus
// (the hero, the game camera) has its bones posed on its turn only, one update in
// `midPosePeriod` (or `farPosePeriod` beyond `farRadius`); its state machines, events and root
// motion still run every update, so it moves and acts as a near one does. With no focus in the
// world every figure is posed every update. Figures that must be posed every update (a held gun,
// an active look-at, see Animator::posesEveryUpdate) are, at any distance.

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace engine {

class AnimationSystem : public EngineSystem {
 public:
  /// Ahead of other systems so that physics sees this step's root motion.
  int priority() const override { return -50; }
  void PhysicsStep(float dt) override;
  void Animate(float dt) override;
  /// Adds "animator": state per layer, normalised times, parameters and the last root motion.
  void DumpEntity(const Entity& entity, Json& out) override;

  float detailRadius = 40.0f;  // m: posed every update within this distance of a detail focus; default 40
  float farRadius = 80.0f;     // m: from here on posed every farPosePeriod updates; default 80
  int midPosePeriod = 2;       // updates per pose between detailRadius and farRadius; default 2
  int farPosePeriod = 4;       // updates per pose beyond farRadius; default 4

  /// Updates per pose for a figure at `position` this frame (1: every update).
  int PosePeriod(const Vector3& position) const;

  /// Animators register themselves when they wake; destroyed ones drop out.
  void Register(Animator& animator);
  size_t animatorCount() const { return animators_.size(); }

 private:
  struct Entry {
    Ref<Animator> animator;
    uint64_t turnKey;  // registration serial: consecutive figures take their pose turns on different frames
  };
  void Run(AnimatorUpdateMode mode, float dt);
  std::vector<Entry> animators_;  // in registration order
  std::vector<Entry> run_;        // this update's snapshot (kept to reuse its storage)
  uint64_t nextKey_ = 0;
  bool running_ = false;
};

}  // namespace engine
