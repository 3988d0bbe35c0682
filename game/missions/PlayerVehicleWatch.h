#pragma once
// Tells an objective when the player sits in a vehicle and when he leaves it: a vehicle has no
// events of its own, so a mission that needs "in the marked car" or "flying the helicopter" binds
// these instead. Watches while the entity is active; on activation the current state counts as a
// change, so an objective assigned while the player already sits in the vehicle hears it at once.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Reflect.h"

namespace game {

class PlayerVehicleWatch : public engine::Component {
 public:
  engine::Ref<engine::Entity> vehicle;  // the vehicle's root; unset = any vehicle (see vehicleName)
  std::string vehicleName;              // with vehicle unset: the root's name must match; "" = any
  engine::Event OnPlayerSeated;         // the player has sat down in a matching vehicle
  engine::Event OnPlayerLeft;           // the player is no longer seated in it (out, or it is gone)

  /// The player (tag "Player") is seated in a vehicle that matches.
  bool PlayerSeated() const;

  static void Reflect(engine::TypeBuilder<PlayerVehicleWatch>& t);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  bool seated_ = false;  // state last reported
};

}  // namespace game
