#pragma once
// Steers a pedestrian without a navigation mesh. Every frame five horizontal rays fan out in
// front of the body; an obstacle on one side turns it away at `turnSpeed`, and while anything is
// hit the motor may not turn the body itself. The direction it walks is relative to the player:
// an aggressive pedestrian that is chasing runs straight at the player, every other one moves
// directly away. The motor (ThirdPersonCharacter) does the moving.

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

  static constexpr float kFrontRayFactor = 1.3f;  // front ray length over rayLength
  static constexpr float kRayHeight = 0.5f;       // m above the pivot the rays start
  static constexpr float kAwayFactor = 100;       // length of the away vector over the distance

  /// Unit horizontal direction at `_angle` degrees from the body's yaw (positive: to its right).
  engine::Vector3 DirectionFormAngle(float _angle) const;

  // Results of the last frame, for tests and the dump.
  bool frontHit() const { return frontRayHit; }
  bool leftHit() const { return leftSideRayHit; }
  bool rightHit() const { return rightSideRayHit; }
  engine::Vector3 moveDirection() const { return moveDir; }
  /// Distance to the player at which a chasing pedestrian stands still.
  float StopDistance() const;

  static void Reflect(engine::TypeBuilder<AIAgent>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  bool Cast(float angle, float length) const;

  engine::Vector3 moveDir{0, 0, 0};  // movement vector of this frame (not normalised)
  bool leftSideRayHit = false;
  bool rightSideRayHit = false;
  bool frontRayHit = false;
  engine::Ref<AIBehaviour> aiBehaviour;
  engine::Ref<ThirdPersonCharacter> character;
};

}  // namespace game
