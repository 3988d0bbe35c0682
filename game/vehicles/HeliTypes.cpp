// The helicopter and vehicle health.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterHeliTypes() {
}

}  // namespace game
