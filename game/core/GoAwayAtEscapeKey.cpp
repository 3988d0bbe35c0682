/*
 * Deactivates its own entity in the update that sees Escape released.
 */
#include "game/core/GoAwayAtEscapeKey.h"

#include "engine/core/Entity.h"
#include "engine/input/Input.h"

namespace game {

void GoAwayAtEscapeKey::Update() {
  if (engine::Input::GetKeyUp(engine::KeyCode::Escape)) entity().SetActive(false);
}

}  // namespace game
