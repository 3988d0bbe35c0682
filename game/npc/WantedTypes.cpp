// The wanted level and cop spawning.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterWantedTypes() {
}

}  // namespace game
