// Ad dispatch and the timed ad countdown.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterAdTypes() {
}

}  // namespace game
