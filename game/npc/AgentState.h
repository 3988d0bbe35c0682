#pragma once
// What a pedestrian is doing about the player: calm, running (at the player when aggressive,
// away otherwise), or attacking (Insane).

namespace game {

enum class AgentState : int { Normal = 0, RunTowards = 1, Insane = 2 };

}  // namespace game
