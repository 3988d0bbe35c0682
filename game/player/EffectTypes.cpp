// Aim look-at and movement effects; skid marks.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/player/IK.h"
#include "game/player/PlayerEffects.h"
#include "game/vehicles/Skidmarks.h"
#include "game/vehicles/WheelSkidmarks.h"

namespace game {

void RegisterEffectTypes() {
  engine::RegisterType<IK>();
  engine::RegisterType<PlayerEffects>();
  engine::RegisterType<Skidmarks>();
  engine::RegisterType<WheelSkidmarks>();
}

}  // namespace game
