#pragma once
// Stages of getting onto and off a bike. The number is the value written to the animator float
// "BikeStatus" when the stage is entered.

namespace game {

enum class PlayerBikeStatus : int { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

}  // namespace game
