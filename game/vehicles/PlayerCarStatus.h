#pragma once
// Stages of getting into and out of a car (also the helicopter). The number is the value written
// to the animator float "CarStatus" when the stage is entered.

namespace game {

enum class PlayerCarStatus : int { Idle = 0, OpenDoor = 1, inCar = 2, RollDoor = 3, Sit = 4, OutCar = 5, CloseDoor = 6 };

}  // namespace game
