#pragma once
// Builds the ragdoll of a humanoid character on the bone entities its animator made or found:
// a rigid body, a capsule collider and (except on the hips) a character joint to the parent
// body, on the eleven main bones (hips, chest, head, upper and lower arms and legs). They start
// as the living body needs them: bodies kinematic and switched off (the animation carries the
// bones; nothing is simulated for them), colliders off.
// NPCHealthManager.DisableRagdoll(true) makes them physical when the character dies.
//
// Bones that already carry a rigid body (a template that authors its own, a copy of a live
// character) are left as they are. The bones of one character never collide with each other;
// the joints hold them together.
// The animator measures the velocities of the bones with a body only (Animator::SetVelocityBones).

#include <vector>

#include "engine/animation/HumanBodyBones.h"
#include "engine/core/Reflect.h"

namespace engine {
class Collider;
}

namespace game {

class Ragdoll : public engine::Component {
 public:
  float totalMass = 70;  // kg shared by the bone bodies
  float drag = 0.1f;     // 1/s linear drag of each bone body
  float angularDrag = 2;  // 1/s angular drag of each bone body (keeps the limbs from spinning)

  /// The bodies were made (on this character's bones).
  bool built() const { return built_; }
  /// The colliders of the bone bodies.
  const std::vector<engine::Ref<engine::Collider>>& boneColliders() const { return colliders_; }

  static void Reflect(engine::TypeBuilder<Ragdoll>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void Build();
  void IgnoreSelfCollisions(bool ignore);

  bool built_ = false;
  bool ignoring_ = false;
  std::vector<engine::Ref<engine::Collider>> colliders_;
};

}  // namespace game
