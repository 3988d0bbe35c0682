// Node path finding and cop vehicle pursuit.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/npc/CopVehicleAI.h"
#include "game/npc/PathFinding.h"

namespace game {

void RegisterPursuitTypes() {
  using engine::RegisterType;
  RegisterType<PathFinding>();
  RegisterType<CopVehicleAI>();
}

}  // namespace game
