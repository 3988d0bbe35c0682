// Pedestrian health, behaviour and steering; melee combat.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterNpcTypes() {
}

}  // namespace game
