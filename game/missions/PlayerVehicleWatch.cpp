/*
 * Polls on each update whether the player sits in a matching vehicle and fires an event only when
 * the answer differs from the one last reported. A set vehicle reference decides alone; the name
 * is compared only when the reference is unset.
 */
#include "game/missions/PlayerVehicleWatch.h"

#include "engine/core/World.h"
#include "game/vehicles/DriveVehicle.h"

namespace game {

using namespace engine;

void PlayerVehicleWatch::Reflect(TypeBuilder<PlayerVehicleWatch>& t) {
  t.field("vehicle", &PlayerVehicleWatch::vehicle)
      .field("vehicleName", &PlayerVehicleWatch::vehicleName)
      .field("OnPlayerSeated", &PlayerVehicleWatch::OnPlayerSeated)
      .field("OnPlayerLeft", &PlayerVehicleWatch::OnPlayerLeft);
}

bool PlayerVehicleWatch::PlayerSeated() const {
  Entity* player = World::Current().FindWithTag("Player");
  // A missing player, or one without DriveVehicle, counts as not seated, so a player who vanishes
  // while seated leads to OnPlayerLeft.
  DriveVehicle* drive = player ? player->GetComponent<DriveVehicle>() : nullptr;
  if (!drive || !drive->seated()) return false;
  Entity* used = drive->vehicle();
  if (!used) return false;
  if (vehicle) return used == vehicle.get();
  // A marked vehicle that was destroyed leaves the ref empty: that must not match any vehicle.
  if (vehicle.destroyed()) return false;
  return vehicleName.empty() || used->name == vehicleName;
}

// A player who left while the watch was inactive gets no OnPlayerLeft, because the state starts
// again from not seated.
void PlayerVehicleWatch::OnEnable() { seated_ = false; }

void PlayerVehicleWatch::Update() {
  const bool now = PlayerSeated();
  if (now == seated_) return;
  seated_ = now;
  if (now) OnPlayerSeated.Invoke();
  else OnPlayerLeft.Invoke();
}

}  // namespace game
