#pragma once
// Marks the main menu scene; its buttons call the game manager.

#include "engine/core/Reflect.h"

namespace game {

class MainMenu : public engine::Component {};

}  // namespace game
