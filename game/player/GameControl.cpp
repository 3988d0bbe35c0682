/*
 * Keeps the on-screen vehicle controls in static slots and decides which control mode the scene
 * runs in. Awake registers the instance, clears the slots and settles the mode, so readers of the
 * statics get neutral values from then on. The Vehicle methods only store what they are given,
 * without clamping. Enter and leave requests share one countdown, which Update runs down. The
 * instance pointer may be null between scenes, which CurrentMode covers by answering simple.
 */
#include "game/player/GameControl.h"

#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/ui/GameSettings.h"
#include "game/vehicles/VehicleCamera.h"

namespace game {

using namespace engine;

Ref<GameControl> GameControl::manager;
float GameControl::accelFwd = 0;
float GameControl::accelBack = 0;
float GameControl::steerAmount = 0;
bool GameControl::shift = false;
bool GameControl::brake = false;
bool GameControl::driving = false;
bool GameControl::jump = false;

namespace {

// Outlives scenes, so it applies again to each GameControl that wakes. Setting it does not touch
// an instance that is already awake.
std::optional<ControlMode> modeOverride;

// Unset or empty gives nullopt silently; an unknown value also gives nullopt, but warns once per
// process, since every scene load asks again.
std::optional<ControlMode> EnvironmentMode() {
  const char* env = std::getenv("SKYREACH_CONTROL_MODE");
  if (!env || !*env) return std::nullopt;
  const std::string v = env;
  if (v == "simple" || v == "1") return ControlMode::simple;
  if (v == "touch" || v == "2") return ControlMode::touch;
  static bool logged = false;
  if (!logged) Log::Warning("SKYREACH_CONTROL_MODE: expected simple or touch, got '" + v + "'; using the scene's mode");
  logged = true;
  return std::nullopt;
}

const char* ModeName(ControlMode m) { return m == ControlMode::touch ? "touch" : "simple"; }

}  // namespace

void GameControl::Reflect(TypeBuilder<GameControl>& t) {
  t.field("controlMode", &GameControl::controlMode)
      .field("getInVehicle", &GameControl::getInVehicle)
      .field("allowModeSwitchKey", &GameControl::allowModeSwitchKey)
      .field("drivingTimer", &GameControl::drivingTimer)
      .method("VehicleAccelForward", &GameControl::VehicleAccelForward)
      .method("VehicleAccelBack", &GameControl::VehicleAccelBack)
      .method("VehicleSteer", &GameControl::VehicleSteer)
      .method("VehicleHandBrake", &GameControl::VehicleHandBrake)
      .method("VehicleShift", &GameControl::VehicleShift)
      .method("GetInVehicle", &GameControl::GetInVehicle)
      .method("GetOutVehicle", &GameControl::GetOutVehicle)
      .method("Jumping", &GameControl::Jumping)
      .method("CameraSwitch", &GameControl::CameraSwitch)
      .method("SetControlMode", &GameControl::SetControlMode);
}

void GameControl::SetControlModeOverride(std::optional<ControlMode> mode) { modeOverride = mode; }

ControlMode GameControl::CurrentMode() {
  GameControl* m = manager.get();
  return m ? m->controlMode : ControlMode::simple;
}

void GameControl::ResetSlots() {
  accelFwd = 0;
  accelBack = 0;
  steerAmount = 0;
  shift = false;
  brake = false;
  driving = false;
  jump = false;
}

void GameControl::Awake() {
  manager = this;
  // The slots are static and would outlive a scene reload: a hand brake held at death would
  // still be on in the restarted scene.
  ResetSlots();
  // The first source that has a value wins: program override, environment, stored menu choice.
  // With none of them the scene's own controlMode stays.
  if (modeOverride) controlMode = *modeOverride;
  else if (auto env = EnvironmentMode()) controlMode = *env;
  else if (auto chosen = GameSettings::StoredControlMode()) controlMode = *chosen;  // the menu's choice
}

void GameControl::Start() { vehicleCamera = World::Current().FindObjectOfType<VehicleCamera>(true); }

void GameControl::Update() {
  // MoveTowards stops exactly on 0 and does not overshoot, which the `!= 0` tests in GetInVehicle
  // and GetOutVehicle rely on.
  drivingTimer = Mathf::MoveTowards(drivingTimer, 0, Time::deltaTime());
  if (allowModeSwitchKey && Input::GetKeyDown(KeyCode::F2))
    SetControlMode(controlMode == ControlMode::touch ? 1 : 2);
}

void GameControl::OnDestroy() {
  // Another instance may have taken over in its own Awake before this one is destroyed; clearing
  // without the test would drop the new one.
  if (manager.get() == this) manager.Reset();
}

void GameControl::VehicleAccelForward(float amount) { accelFwd = amount; }
void GameControl::VehicleAccelBack(float amount) { accelBack = amount; }
void GameControl::VehicleSteer(float amount) { steerAmount = amount; }
void GameControl::VehicleHandBrake(bool HBrakeing) { brake = HBrakeing; }
void GameControl::VehicleShift(bool Shifting) { shift = Shifting; }

// The lock-out is shared with GetOutVehicle: after an accepted enter at 10 s, both enter and leave
// are ignored until about 13 s of game time. A refused request does not restart the countdown.
void GameControl::GetInVehicle() {
  if (drivingTimer != 0) return;
  driving = true;
  drivingTimer = 3;
}

void GameControl::GetOutVehicle() {
  if (drivingTimer != 0) return;
  driving = false;
  drivingTimer = 3;
}

void GameControl::Jumping() { jump = true; }

void GameControl::CameraSwitch() {
  // Looks again when Start found no camera or the one it found is gone.
  if (!vehicleCamera) vehicleCamera = World::Current().FindObjectOfType<VehicleCamera>(true);
  if (VehicleCamera* cam = vehicleCamera.get()) cam->NextView();
}

void GameControl::SetControlMode(int mode) {
  // Only the two enum values may pass, because the cast below does no checking of its own.
  if (mode != 1 && mode != 2) {
    Log::Warning("GameControl.SetControlMode: expected 1 (simple) or 2 (touch), got " + std::to_string(mode));
    return;
  }
  controlMode = static_cast<ControlMode>(mode);
  Log::Info(std::string("control mode: ") + ModeName(controlMode));
}

}  // namespace game
