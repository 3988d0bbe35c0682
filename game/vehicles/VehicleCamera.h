#pragma once
// The chase camera for cars, bikes and the helicopter: trails behind and above the vehicle with
// smoothed yaw and pitch, or sits at one of the vehicle's fixed view points. C (or the HUD's
// camera button through GameControl) steps through the views: chase, view point 1, 2, ..., chase.

#include <vector>

#include "engine/core/Reflect.h"

namespace game {

class VehicleCamera : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;                        // the vehicle's root
  float smooth = 0.3f;                                          // s, smoothing of yaw and pitch
  float distance = 5;                                           // m behind the look-at point
  float height = 1;                                             // m, look-at point above the vehicle's origin
  float Angle = 20;                                             // degrees added to the vehicle's pitch
  engine::LayerMask lineOfSightMask;                            // layers that block the view; empty = nothing
  std::vector<engine::Ref<engine::Transform>> cameraSwitchView;  // fixed view points of the current vehicle
  int Switch = 0;                                               // 0 = chase view, n ≥ 1 = view point n − 1

  /// Advances `Switch` by one; past the last view point it returns to the chase view (0).
  void NextView();
  /// Distance to the first blocking hit from `target` along `direction`, at most `distance`.
  float AdjustLineOfSight(engine::Vector3 target, engine::Vector3 direction);

  static void Reflect(engine::TypeBuilder<VehicleCamera>& t);

 protected:
  void Update() override;

 private:
  float yVelocity = 0, xVelocity = 0;  // smoothing velocities (degrees/s)
};

}  // namespace game
