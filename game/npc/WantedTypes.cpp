// The wanted level and cop spawning.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/npc/WantedLevelManager.h"

namespace game {

void RegisterWantedTypes() {
  engine::RegisterType<WantedLevelManager>();
}

}  // namespace game
