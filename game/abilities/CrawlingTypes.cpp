// Wall crawling.
#include "engine/core/Reflect.h"
#include "game/GameTypes.h"

namespace game {

void RegisterCrawlingTypes() {
}

}  // namespace game
