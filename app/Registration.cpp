#include "Game.h"
#include "engine/core/Reflect.h"
#include "engine/input/InputTypes.h"

namespace skyreach {

void RegisterAllTypes() {
  engine::RegisterCoreTypes();
  engine::RegisterInputTypes();
}

}  // namespace skyreach
