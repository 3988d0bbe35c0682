// Pedestrian health, behaviour and steering; melee combat.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/traffic/AIContoller.h"
#include "game/traffic/DestroyGameObject.h"

namespace game {

void RegisterNpcTypes() {
  using engine::RegisterType;
  // The population counts a pedestrian's death lowers.
  RegisterType<AIContoller>();
  RegisterType<DestroyGameObject>();
}

}  // namespace game
