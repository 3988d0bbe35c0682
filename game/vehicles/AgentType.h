#pragma once
// Whose character a DriveVehicle moves: the player's hero or a pedestrian/cop driver.

namespace game {

enum class AgentType : int { Player = 0, NPC = 1 };

}  // namespace game
