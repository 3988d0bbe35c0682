#pragma once
// A plain chase camera: stays behind and above its target and looks at it, easing after it in
// LateUpdate. Used by test scenes and until the orbit camera rig is in place.

#include "engine/core/Reflect.h"

namespace game {

class SimpleFollowCamera : public engine::Component {
 public:
  engine::Ref<engine::Transform> target;  // followed transform; unset: the entity tagged "Player"
  float distance = 6;                     // m behind the target
  float height = 2.5f;                    // m above the target's feet
  float lookHeight = 1.5f;                // m above the target's feet looked at
  float followSharpness = 6;              // 1/s, how fast the camera catches up

  static void Reflect(engine::TypeBuilder<SimpleFollowCamera>& t);

 protected:
  void LateUpdate() override;
};

}  // namespace game
