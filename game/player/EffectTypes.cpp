// Aim look-at and movement effects; skid marks.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterEffectTypes() {
}

}  // namespace game
