#include "Game.h"
#include "engine/core/Reflect.h"
#include "engine/input/InputTypes.h"
#include "game/GameTypes.h"

namespace skyreach {

void RegisterAllTypes() {
  engine::RegisterCoreTypes();
  engine::RegisterInputTypes();
  game::RegisterGameTypes();
}

}  // namespace skyreach
