/*
 * Gathers the type registration of the engine modules and the game into one function, so a caller
 * needs a single call; a new module that has types to register gets its own line here.
 */
#include "Game.h"
#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Reflect.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"

namespace skyreach {

void RegisterAllTypes() {
  engine::RegisterCoreTypes();
  engine::RegisterInputTypes();
  engine::RegisterPhysicsTypes();
  engine::RegisterAnimationTypes();
  engine::RegisterNavigationTypes();
  engine::RegisterAudioTypes();
  engine::RegisterRenderTypes();
  engine::RegisterUITypes();
  game::RegisterGameTypes();
}

}  // namespace skyreach
