// Wall crawling.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"
#include "game/abilities/WallCrawlingSystem.h"

namespace game {

// The wall-crawling group, kept apart so that RegisterGameTypes needs no WallCrawlingSystem
// header.
void RegisterCrawlingTypes() {
  engine::RegisterType<WallCrawlingSystem>();
}

}  // namespace game
