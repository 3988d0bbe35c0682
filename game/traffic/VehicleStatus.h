#pragma once
// Who drives a vehicle: read by its dynamics (where the controls come from) and written by the
// vehicle entry.

namespace game {

enum class VehicleStatus : int { EmptyOff = 0, EmptyOn = 1, AI = 2, Player = 3 };

}  // namespace game
