// Entering and leaving vehicles.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterEntryTypes() {
}

}  // namespace game
