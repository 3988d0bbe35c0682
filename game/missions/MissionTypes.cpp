// Generic watchers that mission objectives bind to where the watched thing has no event of its own.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/missions/PlayerVehicleWatch.h"
#include "game/missions/ProgressRecorder.h"
#include "game/missions/WantedLevelWatch.h"

namespace game {

void RegisterMissionTypes() {
  engine::RegisterType<PlayerVehicleWatch>();
  engine::RegisterType<WantedLevelWatch>();
  engine::RegisterType<ProgressRecorder>();
}

}  // namespace game
