#pragma once
// Steers a pedestrian without a navigation mesh. Every frame five horizontal rays fan out in
// front of the body; an obstacle on one side turns it away at `turnSpeed`, and while anything is
// hit the motor may not turn the body itself. The direction it walks is relative to the player:
// an aggressive pedestrian that is chasing runs straight at the player, every other one moves
// directly away. The motor (ThirdPersonCharacter) does the moving.
//
// Getting out of a vehicle leaves the character right beside it, usually facing it, where the
// whole fan sees the vehicle and the table above turns nothing. So for a moment after being
// switched back on by the vehicle exit the agent first steps away from the vehicle it sat in,
// with that vehicle left out of the fan, until the vehicle is out of the side rays' reach.
//
// Far from every detail focus (the hero, the camera) a fan that found nothing is cast again only
// every farRayPeriod frames; in between the agent walks and turns on the last fan's result. Once a
// ray hits, the fan is cast every frame until it is clear, so the turning stops when it would.

#include "engine/core/Reflect.h"
#include "engine/physics/Physics.h"

namespace game {

class AIBehaviour;
class ThirdPersonCharacter;

class AIAgent : public engine::Component {
 public:
  float rayLength = 2;           // m, side rays; the front ray is 1.3 times as long
  float maxAngle = 40;           // degrees of the outer side rays from the body's forward
  engine::LayerMask detectableLayers = engine::LayerMask(1u);  // obstacle layers; default "Default"
  float turnSpeed = 180;         // degrees per second of avoidance turning
  engine::Ref<engine::Transform> player;  // the player, found by the tag "Player"
  float detailRadius = 40;       // m from the nearest detail focus within which the fan is cast every frame
  int farRayPeriod = 3;          // frames between two clear fans of a far agent (1: every frame)

  static constexpr float kFrontRayFactor = 1.3f;  // front ray length over rayLength
  static constexpr float kRayHeight = 0.5f;       // m above the pivot the rays start
  static constexpr float kAwayFactor = 100;       // length of the away vector over the distance
  static constexpr float kLeaveTime = 3;          // s at most spent stepping away from a vehicle just left

  /// Unit horizontal direction at `_angle` degrees from the body's yaw (positive: to its right).
  engine::Vector3 DirectionFormAngle(float _angle) const;

  // Results of the last frame, for tests and the dump.
  bool frontHit() const { return frontRayHit; }
  bool leftHit() const { return leftSideRayHit; }
  bool rightHit() const { return rightSideRayHit; }
  engine::Vector3 moveDirection() const { return moveDir; }
  /// Distance to the player at which a chasing pedestrian stands still.
  float StopDistance() const;
  /// The vehicle the agent is stepping away from after getting out (null when not leaving one).
  engine::Transform* leavingVehicle() const { return leaving_.get(); }

  static void Reflect(engine::TypeBuilder<AIAgent>& t);

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  /// One ray of the fan; hits on the vehicle being left do not count.
  bool Cast(float angle, float length) const;
  /// Horizontal gap from the ray origin to the vehicle being left, along the line to its origin;
  /// infinity when that line does not meet it.
  float GapToLeavingVehicle() const;

  engine::Vector3 moveDir{0, 0, 0};  // movement vector of this frame (not normalised)
  bool leftSideRayHit = false;
  bool rightSideRayHit = false;
  bool frontRayHit = false;
  engine::Ref<AIBehaviour> aiBehaviour;
  engine::Ref<ThirdPersonCharacter> character;
  engine::Ref<engine::Transform> seatedIn_;  // root of the vehicle the agent was switched off in
  engine::Ref<engine::Transform> leaving_;   // vehicle being stepped away from
  float leaveTimeLeft_ = 0;                  // s left of the step away
};

}  // namespace game
