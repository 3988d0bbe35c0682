#pragma once
// Moves a pedestrian over the navigation mesh: the agent plans and supplies a desired velocity,
// the character motor (ThirdPersonCharacter) moves and turns the body from it every frame. A calm
// pedestrian (or a frightened normal one, at a run) wanders from one random mesh point to the
// next; an aggressive one that chases or attacks walks to the player, stopping at gun range when
// armed and at 0.2 m otherwise. It holds still while the hit reaction plays or `doNotMove` is set.
// A vehicle running into it faster than 10 m/s kills it (Die: ragdoll and a death sound).
//
// It takes over from the ray steering (AIAgent) of its entity while its agent stands on the mesh;
// without a mesh the ray steering keeps the pedestrian moving.
//
// A chaser farther than detailRadius from every detail focus plans its path to the player again
// every farReplanPeriod frames instead of every frame (it keeps walking its last path between).
//
// Its walking Moves are guided along the agent (ThirdPersonCharacter::GuideOnMesh), so far from
// every detail focus the motor may make the walker dormant (a kinematic body). It wakes the
// walker when it stops walking the path (hit reaction, doNotMove, off the mesh, no motor), when
// a dynamic body touches it, at death and when this component is switched off.

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace game {

class AIAgent;
class AIBehaviour;
class NPCHealthManager;
class ThirdPersonCharacter;

class AICharacterControl : public engine::Component {
 public:
  static constexpr float kStopDistance = 0.2f;        // m, stopping distance when wandering or unarmed
  static constexpr float kKillingVehicleSpeed = 10;   // m/s a vehicle must exceed to kill on contact
  static constexpr float kRetargetSpeed = 0.1f;       // m/s of desired velocity below which a wanderer retargets

  bool doNotMove = false;                 // freezes the pedestrian in place
  float detailRadius = 40;                // m from the nearest detail focus within which a chaser replans every frame
  int farReplanPeriod = 8;                // frames between two path requests of a far chaser (1: every frame)
  engine::Ref<engine::Transform> playerRoot;  // root of the ragdoll bone hierarchy; default none
  std::vector<engine::AssetRef<engine::AudioClip>> deathSoundClips;  // one is played at death; default none

  engine::NavMeshAgent* agent() const { return agent_.get(); }
  ThirdPersonCharacter* character() const { return character_.get(); }

  /// A random point on the navigation mesh: a point drawn uniformly in the mesh's bounding box,
  /// put on the nearest mesh point (area 1) within a hundredth of the box's diagonal. False (and
  /// `point` untouched) when there is no mesh or nothing of it lies that near.
  bool GetRandomTargetPoint(engine::Vector3& point);
  /// Plans a path to the player (the behaviour's target).
  void GotoTarget();
  /// On the hierarchy under `playerRoot`: bodies dynamic and colliders on when `active`, else
  /// bodies kinematic and colliders off.
  void DisableRagdoll(bool active);
  /// Ragdoll death, once: this component goes, the body and agent stop, a death sound plays.
  void Die();

  bool walkingToPlayer() const { return handledByExternalScript; }
  bool dead() const { return dead_; }

  static void Reflect(engine::TypeBuilder<AICharacterControl>& t);

 protected:
  /// The wander step: a new random destination once the agent has (nearly) stopped.
  virtual void MuckAbout();

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  /// The mesh's bounding box, once per pedestrian; false while the mesh has no vertices.
  bool ComputeBounds();

  bool handledByExternalScript = false;  // walking to the player rather than wandering
  engine::Ref<engine::NavMeshAgent> agent_;
  engine::Ref<ThirdPersonCharacter> character_;
  engine::Vector3 minBoundsPoint{0, 0, 0};  // lower corner of the mesh's bounding box
  engine::Vector3 maxBoundsPoint{0, 0, 0};  // upper corner
  float boundsSize = -1;                    // diagonal of the box; negative until computed
  engine::Ref<engine::Animator> animator;
  engine::Ref<AIBehaviour> aiBehaviour;
  engine::Ref<AIAgent> rayAgent_;           // the ray steering this component takes over from
  engine::Ref<NPCHealthManager> health_;    // the health that handles hits and deaths, if any
  bool dead_ = false;                       // Die ran (destruction of the component is deferred)
};

}  // namespace game
