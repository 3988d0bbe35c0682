#pragma once
// Wall crawling: the hero walks into a wall and crawls up and along it. While crawling this
// component owns the hero's pose: gravity off, the motor, the input component and gliding
// switched off, the front glued to the wall, the up axis turned in the wall plane towards the
// joystick and the body moved along it. Losing the wall at the top lifts the hero over the edge;
// the jump input drops it off backwards; a grapple start ends the crawl at once.
//
// Runs every frame (not in the physics step). Crawling starts on its own only from the ground
// ("OnGround" true, "isGliding" and "grapple" false in the animator); the grapple attaches the
// hero from the air through StartCrawling(true) after a swing that ended on a wall.
//
// Animator: reads "isGliding", "grapple", "OnGround"; writes "Forward", "OnGround", "isCrawling".

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"

namespace game {

class ThirdPersonUserControl;
class ThirdPersonCharacter;
class GlidingSystem;
class PlayerCamera;

class WallCrawlingSystem : public engine::Component {
 public:
  // Settings.
  float crawlSpeed = 3;                           // m/s along the hero's up axis while input is given (default 3)
  float wallDetectionRange = 1;                   // m, attach ray length; the wall ray is twice this (default 1)
  engine::LayerMask wallLayer;                    // layers that count as crawlable walls (default none)
  engine::Vector3 crawlingCamOffset{0, 1.5f, 0};  // m, follow camera's target offset while crawling (default 0, 1.5, 0)

  /// The input layer's per-frame hand-over: `_move` = (horizontal, 0, vertical), stored
  /// normalised (a zero vector stays zero); `_cancle` = the jump button went down this frame.
  void SetCrawlInput(engine::Vector3 _move, bool _cancle);
  /// Tries to attach to a wall in front of the hero (ray from 1 m up, 0.2 m behind, along the
  /// forward axis). `_wasGappling` (called by the grapple when a swing ended on a wall) makes the
  /// ray 100 × longer. Does nothing while already crawling; otherwise always clears the crawl
  /// input and the hero's roll, hit or miss.
  void StartCrawling(bool _wasGappling);
  /// Detaches from the wall and restores the on-foot state: gravity, motor, input, gliding,
  /// upright pose, capsule centre and camera offset; then steps 1 m back (jump cancel) or 0.5 m
  /// up and 1 m forward (over the top edge).
  void CancleCrawl();

  // Read-only state for other components and tests.
  bool crawling() const { return isCrawling; }
  bool attached() const { return wasCrawling; }
  bool attachPending() const { return newPosition != engine::Vector3::zero; }
  const engine::Vector3& crawlMove() const { return move; }

  static void Reflect(engine::TypeBuilder<WallCrawlingSystem>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnAnimatorMove() override;

 private:
  void FindCompanions();
  void FindPlayerCamera();
  void SetCompanionsEnabled(bool enabled);
  /// Gravity, a dynamic body, motor, input and gliding on, capsule centre and camera offset back.
  void RestoreOnFoot();

  bool canCrawl = true;         // crawling may start this frame
  engine::Vector3 move{0, 0, 0};  // last crawl input, length 0 or 1
  bool isCrawling = false;      // the hero is on a wall
  bool cancleCrawl = false;     // the jump input of this frame
  bool wasCrawling = false;     // attached in an earlier frame and not detached yet
  bool cancledWithJump = false;  // the crawl ends by the jump input (drop off), not at the top edge
  engine::Vector3 originalCamOffset{0, 0, 0};     // the camera's target offset found at start
  engine::Vector3 newPosition{0, 0, 0};           // pending attach position; zero = none pending
  engine::Quaternion newRotation = engine::Quaternion::identity;  // pending attach rotation
  engine::Vector3 smoothMove{0, 0, 0};            // eased input direction for turning on the wall
  engine::Vector3 colliderOriginalOffset{0, 0, 0};  // the capsule's centre found at start
  bool camOffsetTaken = false;                    // originalCamOffset holds the camera's value

  engine::Ref<engine::Rigidbody> rb;
  engine::Ref<ThirdPersonUserControl> thirdPersonControls;
  engine::Ref<ThirdPersonCharacter> thirdPersonCharacter;
  engine::Ref<engine::Animator> animator;
  engine::Ref<engine::CapsuleCollider> capCollider;
  engine::Ref<PlayerCamera> playerCam;
  engine::Ref<GlidingSystem> gliding;
};

}  // namespace game
