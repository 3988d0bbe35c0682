#pragma once
// Describes a bike to the vehicle entry: where a rider mounts, the seat, the NPC riding it and
// the camera views. Sits on the bike's root entity (a bike has no door). Every frame it throws
// off an NPC rider whose bike is no longer driven by them (the player took it, or damage).

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "game/vehicles/CameraViewSetting.h"

namespace game {

class BikeComponents : public engine::Component {
 public:
  engine::Ref<engine::Transform> handleTrigger;  // mount point beside the bike
  engine::Ref<engine::Transform> sitPoint;       // the seat
  engine::Ref<engine::Transform> driver;         // the NPC riding now; none by default
  std::vector<engine::AssetRef<engine::AudioClip>> deathSoundClips;  // designer data, not read here
  bool driving = true;                           // true while an NPC rides; false under the player or after damage
  CameraViewSetting cameraViewSetting;           // what the vehicle camera shows while ridden
  engine::TemplateRef driverTemplate;            // NPC created in the seat at start when the AI rides; empty = none

  static void Reflect(engine::TypeBuilder<BikeComponents>& t);

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace game
