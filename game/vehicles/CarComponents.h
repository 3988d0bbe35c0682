#pragma once
// Describes a car (or the helicopter) to the vehicle entry: where a character stands to get in,
// the door that swings, the seat, the NPC driving it and the camera views. Sits on the vehicle's
// root entity. Every frame it throws out an NPC driver who lost the car to the player.
//
// A traffic or cop car can bring its own driver: with `driverTemplate` set and the car driven by
// its AI when it starts, a copy of the template is created seated (see DriveVehicle::SeatAsDriver).

#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "game/vehicles/CameraViewSetting.h"

namespace game {

class CarComponents : public engine::Component {
 public:
  engine::Ref<engine::Transform> handleTrigger;  // stand point at the door: target pose of the approach and the exit
  engine::Ref<engine::Transform> door;           // door pivot: local rotation between (0,0,0) and (0,45,0)
  engine::Ref<engine::Transform> sitPoint;       // the seat; the character is parented to it
  engine::Ref<engine::Transform> driver;         // the NPC driving now; none by default
  std::vector<engine::AssetRef<engine::AudioClip>> deathSoundClips;  // designer data, not read here
  CameraViewSetting cameraViewSetting;           // what the vehicle camera shows while driven
  bool driving = true;                           // true while an NPC drives; false under the player or after damage
  engine::TemplateRef driverTemplate;            // NPC created in the seat at start when the AI drives; empty = none

  static void Reflect(engine::TypeBuilder<CarComponents>& t);

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace game
