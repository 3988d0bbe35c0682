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
//
// Off-screen figures: a figure outside the view volume of every camera (its upright box plus a
// margin that grows with the distance, on a layer the camera draws) and farther than
// `alwaysPoseRadius` from every camera is not posed at all; it is posed again on the update it
// comes into view. Its state machines, events and root motion run as always. The cameras' view
// volumes are taken once per frame; with no camera in the world every figure counts as seen.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/World.h"
#include "engine/render/Plane.h"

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

  bool cullOffScreen = true;       // leave the bones of figures no camera sees unposed; default true
  float alwaysPoseRadius = 10.0f;  // m: figures this close to a camera are posed out of its view too (shadows, the camera swinging round); default 10
  float viewMargin = 1.0f;         // m added to every side of a figure's box in the view test; default 1
  float viewMarginSlope = 0.1f;    // m more margin per metre from the camera (about 6 degrees of camera turn within a frame); default 0.1

  /// Updates per pose for a figure at `position` this frame (1: every update).
  int PosePeriod(const Vector3& position) const;
  /// True when some camera's view (as taken this frame) holds a figure standing at `position`,
  /// `height` metres tall, on `layer`, or the figure is within alwaysPoseRadius of a camera, or
  /// there is no camera.
  bool InView(const Vector3& position, float height, int layer);

  /// Animators register themselves when they wake; destroyed ones drop out.
  void Register(Animator& animator);
  size_t animatorCount() const { return animators_.size(); }

 private:
  struct Entry {
    Ref<Animator> animator;
    uint64_t turnKey;  // registration serial: consecutive figures take their pose turns on different frames
  };
  // A camera's view as taken at the frame's first update.
  struct View {
    std::array<Plane, 6> planes;
    Vector3 position;
    LayerMask cullingMask;
    LayerMask anyHeightLayers;
    float shapeTopLimit = 0.0f;
  };
  void Run(AnimatorUpdateMode mode, float dt);
  /// Takes the cameras' view volumes once per frame; false when there is no camera.
  bool TakeViews();
  std::vector<View> views_;
  uint64_t viewsFrame_ = ~uint64_t{0};
  std::vector<Entry> animators_;  // in registration order
  std::vector<Entry> run_;        // this update's snapshot (kept to reuse its storage)
  uint64_t nextKey_ = 0;
  bool running_ = false;
};

}  // namespace engine
