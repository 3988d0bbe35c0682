// Traffic and pedestrian population, navmesh pedestrian control.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterPopulationTypes() {
}

}  // namespace game
