#pragma once
// The city's population manager: the caps and live counts of traffic cars and pedestrians, the
// templates the spawner (CreateAI) draws from, and the cameras. One per scene, reached through
// the static `manager`. While the player is wanted the effective caps are 0, so no civilian
// traffic is created and the population thins out as entities die or are despawned. Deaths
// and despawns lower the counts through ReleaseHuman / ReleaseVehicle (never below zero).
// With `showStatus` a debug overlay shows the counts against the caps and the frame rate.
//
// The population scale (the program's --population, 1 by default) multiplies the authored caps
// `maxPeople` and `maxCars` of every manager as it wakes, so one flag fills the city with more
// traffic and pedestrians without editing the scene; at 1 nothing changes. The police numbers
// (WantedLevelManager) are per wanted level and stay as authored.

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Template.h"

namespace game {

class PlayerCamera;
class VehicleCamera;
class WantedLevelManager;

class AIContoller : public engine::Component {
 public:
  static engine::Ref<AIContoller> manager;  // the scene's instance, set when created
  static constexpr float kMaxPopulationScale = 16;  // largest accepted population scale (×)

  bool showStatus = false;  // draw the count overlay and measure the frame rate (debug; off by default)
  int maxPeople = 0;        // pedestrian cap when the player is not wanted (count)
  int maxCars = 0;          // traffic-car cap when the player is not wanted (count)
  int maxVehicles = 8;      // effective traffic-car cap (count; 0 while wanted)
  int maxHumans = 8;        // effective pedestrian cap (count; 0 while wanted)
  engine::Ref<VehicleCamera> vehicleCamera;          // the driving camera; default none
  engine::Ref<PlayerCamera> playerCamera;            // the on-foot camera; default none
  std::vector<engine::TemplateRef> vehiclesPrefabs;  // traffic car templates; default none
  std::vector<engine::TemplateRef> humansPrefabs;    // pedestrian templates; default none
  int currentVehicles = 0;  // live traffic cars that were counted in (count, never below 0)
  int currentHumans = 0;    // live pedestrians that were counted in (count, never below 0)
  engine::Ref<engine::Transform> player;  // the transform of playerCamera's entity, set when created

  /// The instance of the loaded scene, or null.
  static AIContoller* Manager() { return manager.get(); }

  /// Sets the scale applied to the caps of managers that wake from now on (a restarted level
  /// too). False, and the scale unchanged, unless 0 < scale <= kMaxPopulationScale.
  static bool SetPopulationScale(float scale);
  static float PopulationScale();
  /// `cap` × the population scale, rounded to the nearest count; `cap` itself at scale 1.
  static int ScaledCap(int cap);

  /// One counted pedestrian left the population (death or despawn): currentHumans − 1, not below 0.
  void ReleaseHuman();
  /// One counted traffic vehicle left the population: currentVehicles − 1, not below 0.
  void ReleaseVehicle();

  /// The overlay's lines as drawn: "Max Vehicles: 3/8", "Max Humans: 5/12", "FPS: 30.0".
  std::string VehiclesStatusText() const;
  std::string HumansStatusText() const;
  std::string FpsText() const;
  /// Last measured frame rate (frames per second; 0 until measured, only while showStatus).
  float measuredFps() const { return fps; }

  static void Reflect(engine::TypeBuilder<AIContoller>& t);

 protected:
  void Awake() override;
  void Update() override;
  void OnGUI() override;
  void OnDestroy() override;

 private:
  int frameCount = 0;      // frames counted for the overlay
  float dt = 0;            // s accumulated for the overlay
  float fps = 0;           // last measured frame rate
  float updateRate = 10;   // overlay measurements per second
  engine::Ref<WantedLevelManager> wantedLevelManager;  // on the same entity, else found in the scene
};

}  // namespace game
