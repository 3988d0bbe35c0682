#pragma once
// Keeps an entity turned away from a target entity (both read in local space), e.g. a rear view
// point that always faces back along the vehicle.

#include "engine/core/Reflect.h"

namespace game {

class RearLookAt : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;  // the entity to turn away from
  engine::Vector3 position{0, 0, 0};      // m, offset added to the look direction

  static void Reflect(engine::TypeBuilder<RearLookAt>& t);

 protected:
  void Update() override;
};

}  // namespace game
