#pragma once
// Whether a pedestrian fights the player when provoked (rolled once when it is created).

namespace game {

enum class AgentBehaviour : int { Aggressive = 0, Normal = 1 };

}  // namespace game
