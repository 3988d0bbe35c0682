// Node path finding and cop vehicle pursuit.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterPursuitTypes() {
}

}  // namespace game
