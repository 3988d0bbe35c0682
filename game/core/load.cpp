/*
 * Start schedules NOW by the name registered in Reflect, and NOW deactivates the whole entity.
 */
#include "game/core/load.h"

#include "engine/core/Entity.h"

namespace game {

using namespace engine;

void load::Reflect(TypeBuilder<load>& t) { t.method("NOW", &load::NOW); }

void load::Start() { Invoke("NOW", 4.0f); }

void load::NOW() { entity().SetActive(false); }

}  // namespace game
