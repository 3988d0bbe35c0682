// Traffic and pedestrian population, navmesh pedestrian control.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/npc/AICharacterControl.h"
#include "game/traffic/CreateAI.h"

namespace game {

void RegisterPopulationTypes() {
  using engine::RegisterType;
  RegisterType<CreateAI>();
  RegisterType<AICharacterControl>();
}

}  // namespace game
