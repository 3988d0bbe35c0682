// Grapple swing with its rope and spring, gliding, the laser, and their run recorder.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/abilities/GlidingSystem.h"
#include "game/abilities/GrappleSystem.h"
#include "game/abilities/GrapplingRope.h"
#include "game/abilities/LaserAttack.h"
#include "game/abilities/SwingRecorder.h"

namespace game {

void RegisterSwingTypes() {
  engine::RegisterType<GrappleSystem>();
  engine::RegisterType<GrapplingRope>();
  engine::RegisterType<GlidingSystem>();
  engine::RegisterType<LaserAttack>();
  engine::RegisterType<SwingRecorder>();
}

}  // namespace game
