#pragma once
// The character motor shared by the hero and every pedestrian: turns the character, decides
// whether it is on the ground, jumps, adds extra gravity in the air, halves the capsule when
// crouching, writes the locomotion animator parameters and plays footsteps. On the ground the
// horizontal motion comes from the animation (root motion) turned into rigid-body velocity.
//
// A standing character farther than detailRadius from every detail focus whose last headroom
// sweep was clear sweeps again only every farHeadroomPeriod frames (it crouches under a low
// ceiling that much later, unseen). A far character on the ground casts its ground ray every
// farGroundPeriod frames and keeps the last answer between (it finds out that it stepped off a
// kerb a frame later; gravity acts on it all the same); in the air it casts every Move, so it
// lands on time. The stop at heavy bodies runs every Move.
//
// Dormancy: a walker whose controller guides it along a navigation-mesh agent (GuideOnMesh before
// each Move: the pedestrians' AICharacterControl) becomes dormant farther than dormantRadius from
// every detail focus: its body turns kinematic (no contacts with the static city, no solver work)
// and the motor moves it each physics step by the root-motion velocity it would have given the
// dynamic body, less the ground's friction over the steps since that velocity was set, at the
// height of the agent's point on the mesh (kept at the offset the body had from it). No ground ray
// (it stays grounded on flat ground) and no headroom sweep. It is a dynamic body again, with its
// walking velocity and on the ground under it, within wakeRadius, near a heavy dynamic body or a
// car closing in (a dormant car is kinematic and would never touch it), on
// any Move that is not plain guided walking, when a dynamic body touches it or it is hurt (its
// controller and health call Wake), and when the motor is switched off.

#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ThirdPersonCharacter : public engine::Component {
 public:
  // Settings.
  float m_MovingTurnSpeed = 360;      // deg/s at full forward amount
  float m_StationaryTurnSpeed = 180;  // deg/s when standing
  float jumpPower = 15;               // m/s upward when sprinting
  float m_JumpPower = 12;             // m/s upward in use; recomputed by every Move
  float m_GravityMultiplier = 2;      // total gravity while airborne, × normal gravity
  float m_RunCycleLegOffset = 0.2f;   // phase offset of the run cycle for the leading leg
  float m_MoveSpeedMultiplier = 1;    // scale of root-motion speed on the ground
  float m_AnimSpeedMultiplier = 1;    // animator playback speed while moving on the ground
  float m_GroundCheckDistance = 0.1f;  // m, length of the ground ray; changed while airborne
  float m_StepInterval = 1;           // step-cycle distance between two footsteps
  bool footsSoundActive = false;      // footsteps are played
  float detailRadius = 40;            // m from the nearest detail focus within which headroom is swept every Move
  int farHeadroomPeriod = 4;          // frames between two headroom sweeps of a far standing character (1: every Move)
  int farGroundPeriod = 2;            // frames between two ground rays of a far character on the ground (1: every Move)
  float dormantRadius = 50;           // m from every detail focus beyond which a guided walker becomes a kinematic body
  float wakeRadius = 45;              // m from the nearest detail focus within which a dormant walker is dynamic again
  float minAwakeTime = 1;             // s a woken walker stays dynamic before it may become dormant again
  float heavyWakeDistance = 1.5f;     // m around the capsule within which a heavy dynamic body (a car) wakes it
  std::vector<engine::AssetRef<engine::AudioClip>> m_FootstepSounds;  // footstep clips

  // State others read.
  float m_ForwardAmount = 0;  // forward signal of the last Move (0..1, 2 when sprinting)
  bool m_IsGrounded = false;  // result of the last ground check
  bool m_Crouching = false;   // the capsule is halved

  static constexpr float k_Half = 0.5f;

  /// One motor step: `move` is the desired world direction (longer than 1 is normalised).
  /// Unless GuideOnMesh came just before, a dormant walker wakes first.
  void Move(engine::Vector3 move, bool crouch, bool jump, bool isSprinting, bool updateRotation, bool isWalking);

  /// The next Move is plain walking along `agent`'s path on the mesh: far from every detail
  /// focus the walker may be (or stay) dormant, its height taken from the agent's mesh point.
  void GuideOnMesh(engine::NavMeshAgent& agent);
  /// A dormant walker becomes a dynamic body again now: on the ground under it, with the walking
  /// velocity of its last step. Nothing when it is not dormant.
  void Wake();
  /// The body is kinematic because the walker is dormant (see above).
  bool dormant() const { return dormant_; }

  static void Reflect(engine::TypeBuilder<ThirdPersonCharacter>& t);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnAnimatorMove() override;
  void OnDisable() override;

 private:
  void CheckGroundStatus();
  void ApplyExtraTurnRotation();
  void HandleGroundedMovement(bool crouch, bool jump);
  void HandleAirborneMovement();
  void ScaleCapsuleForCrouching(bool crouch);
  void PreventStandingInLowHeadroom();
  bool HeadroomBlocked() const;
  void UpdateAnimator(const engine::Vector3& move, bool isSprinting, bool updateRotation, bool isWalking);
  void ProgressStepCycle(float speed);
  void PlayFootStepAudio();

  engine::Ref<engine::Rigidbody> m_Rigidbody;
  engine::Ref<engine::Animator> m_Animator;
  engine::Ref<engine::CapsuleCollider> m_Capsule;
  engine::Ref<engine::AudioSource> m_AudioSource;
  float m_OrigGroundCheckDistance = 0.1f;
  float m_TurnAmount = 0;  // radians
  engine::Vector3 m_GroundNormal = engine::Vector3::up;
  // Ground steeper than this (normal y below it: about 60 degrees) moves as flat ground.
  static constexpr float kMinWalkableNormalY = 0.5f;
  // A dynamic body this many times heavier than the character stops it like a wall: people walk
  // into parked cars, they do not shove them along.
  static constexpr float kHeavyBodyRatio = 5;
  static constexpr float kDefaultFriction = 0.6f;          // a collider's default friction
  static constexpr float kDormantMaxVerticalSpeed = 0.5f;  // m/s: faster up or down is not plain walking
  static constexpr float kMaxMeshOffset = 0.5f;            // m, largest body offset from the mesh point kept
  static constexpr float kDormantClimbSpeed = 1.0f;        // m/s, fastest height change of a dormant walker
  static constexpr float kWakeProbe = 0.5f;                // m above and below the body searched for ground on waking
  float m_GroundFriction = kDefaultFriction;                // friction of the ground the last ray hit
  static constexpr float kCarLookAhead = 0.5f;   // s: a dormant car closing in that reaches the walker within this wakes it
  static constexpr float kCarContactGap = 0.1f;  // m: a dormant car this near wakes the walker whatever it does
  int m_VehicleLayer = -1;                                  // the cars' layer (dormant cars are kinematic)
  void StopAtHeavyBody(engine::Vector3& velocity) const;
  /// Puts the walker to sleep or wakes it before a Move; `plain` is guided walking.
  void UpdateDormancy(bool plain);
  bool CanBeDormant() const;
  /// A dormant walker's watch every frame: the focus and heavy bodies (cars) near.
  void KeepDormant();
  bool HeavyBodyNear() const;
  bool dormant_ = false;
  bool guided_ = false;                     // GuideOnMesh came since the last Move
  engine::Ref<engine::NavMeshAgent> guide_;  // the agent whose mesh point gives a dormant walker its height
  float meshOffset_ = 0;                    // m, body height above the agent's mesh point when it fell dormant
  float awakeSince_ = -1e9f;                // s, game time of the last wake
  engine::Vector3 dormantVelocity_ = engine::Vector3::zero;  // m/s, horizontal root-motion velocity of the last frame
  int stepsSinceVelocity_ = 0;              // physics steps since dormantVelocity_ was set
  float m_CapsuleHeight = 2;
  engine::Vector3 m_CapsuleCenter = engine::Vector3::zero;
  float m_StepCycle = 0;
  float m_NextStep = 0;
};

}  // namespace game
