#pragma once
// Light state of a way node for the cars arriving at it, written by its junction's light cycle.

namespace game {

enum class TrafficMode : int { Go = 1, Wait = 2, Stop = 3 };

}  // namespace game
