#pragma once
// The third-person orbit camera that follows the hero on foot. The player turns it by dragging
// the HUD's touch field (touch mode) or with the mouse / right stick (simple mode); yaw and pitch
// are smoothed, pitch is limited, the camera comes closer when it looks up, and a wall between
// the hero and the camera pulls it in at once. Looking up swings the eye down behind the hero:
// where that would take it under the street, the look-at point is raised instead (pitch and
// distance stay), so the eye keeps a little above the ground.

#include "engine/core/Reflect.h"

namespace game {

class PlayerCamera : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;  // the followed entity (the hero)
  engine::LayerMask lineOfSightMask;      // layers that block the view; empty = nothing blocks
  float smoothTime = 0.15f;               // s, smoothing of yaw and pitch
  float smoothRotate = 0.1f;              // s, smoothing of the look-at point
  float xSpeed = 150;                     // yaw speed factor
  float ySpeed = 150;                     // pitch speed factor
  float yMinLimit = -40;                  // degrees, lowest pitch (looking up)
  float yMaxLimit = 60;                   // degrees, highest pitch (looking down)
  float cameraDistance = 2.5f;            // m, base distance from the look-at point
  float groundClearance = 0.5f;           // m, least height of the eye over the surface under it (looking up)
  engine::Vector3 targetOffset{0, 0, 0};  // m; x: sideways offset of the camera, y: look-at height above the target
  bool visibleMouseCursor = true;         // pointer visibility set at start
  float x = 0, y = 0, z = 0;              // state: wanted yaw, pitch (degrees), roll (never changed)
  float xSmooth = 0, ySmooth = 0, zSmooth = 0;  // state: smoothed yaw, pitch, roll (degrees)

  /// Wraps `angle` once into −360..360, then clamps it to min..max.
  static float ClampAngle(float angle, float min, float max);
  /// Distance to the first blocking hit from `target` along `direction`, at most `distance`.
  float AdjustLineOfSight(engine::Vector3 target, engine::Vector3 direction);
  /// How far to raise the look-at point `pivot` so that the eye, `distance` back along `direction`
  /// (and `side` beside it), stays `groundClearance` above the surface under it; 0 when it already
  /// does. Limited by what is above the pivot.
  float GroundLift(engine::Vector3 pivot, engine::Vector3 direction, engine::Vector3 side) const;
  /// Oscillation between −angle/2 and angle/2 at `speed`.
  static float CameraMotion(float speed, float angle);

  /// The current smoothed distance (m).
  float currentDistance() const { return distance; }

  static void Reflect(engine::TypeBuilder<PlayerCamera>& t);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  float xSmooth2 = 0, ySmooth2 = 0;  // smoothed look input: a small sway of the look-at point
  float distance = 10;               // m, current smoothed distance
  float xVelocity = 0, yVelocity = 0, zVelocity = 0, xSmooth2Velocity = 0, ySmooth2Velocity = 0, distanceVelocity = 0;
  engine::Vector3 posVelocity{0, 0, 0};
  engine::Vector3 targetPos{0, 0, 0};  // smoothed look-at offset from the target
  engine::Quaternion rotation = engine::Quaternion::identity;
};

}  // namespace game
