#pragma once
// Leaves tyre marks under one physics wheel: every physics step it reads the wheel's sideways
// slip and, while the slip is above the threshold, adds a mark section to the scene's Skidmarks,
// chained to the wheel's previous section so one slide draws one strip. A slip at or below the
// threshold (or a wheel off the ground) ends the strip. The section is placed a little ahead of
// the contact (twice the vehicle's travel in one step) so the mark keeps up with the tyre.

#include <cstdint>

#include "engine/core/Entity.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/vehicles/Skidmarks.h"

namespace game {

class WheelSkidmarks : public engine::Component {
 public:
  static constexpr const char* kNoSkidmarksMessage = "No skidmarks object found. Skidmarks will not be drawn";

  engine::Ref<engine::Entity> skidCaller;  // the vehicle's root entity (set at start)
  float startSlipValue = 0.4f;             // sideways slip above which a mark is drawn (slip ratio)

  /// Total index of this wheel's last section, -1 while not sliding.
  int64_t lastMark() const { return lastSkidmark; }

  static void Reflect(engine::TypeBuilder<WheelSkidmarks>& t);

 protected:
  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;

 private:
  engine::Ref<Skidmarks> skidmarks;          // the scene's mark owner (found at start)
  int64_t lastSkidmark = -1;                 // total index of the last section, -1 when not sliding
  engine::Ref<engine::WheelCollider> wheel_col;  // the physics wheel of this entity
  engine::Ref<engine::Rigidbody> body;       // the vehicle's body, for the lead of the mark
};

}  // namespace game
