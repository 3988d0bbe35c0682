/*
 * Sets how many traffic cars and pedestrians the city may hold, and measures the frame rate for
 * the debug overlay. The population scale has to be set before a manager wakes, because Awake
 * multiplies the authored caps once and a later change does not reach them. From then on Update
 * chooses every frame between those scaled caps and 0, while the release methods only lower the
 * live counts. OnGUI draws what Update last left in these fields.
 */
#include "game/traffic/AIContoller.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Entity.h"
#include "engine/core/Time.h"
#include "engine/ui/GUI.h"
#include "game/npc/WantedLevelManager.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"

namespace game {

using namespace engine;

Ref<AIContoller> AIContoller::manager;

namespace {
float g_populationScale = 1;  // ×, set by the program's --population
}  // namespace

bool AIContoller::SetPopulationScale(float scale) {
  // Written as a negated test so that NaN, which fails both comparisons, is refused too.
  if (!(scale > 0 && scale <= kMaxPopulationScale)) return false;
  g_populationScale = scale;
  return true;
}

float AIContoller::PopulationScale() { return g_populationScale; }

int AIContoller::ScaledCap(int cap) {
  if (g_populationScale == 1) return cap;
  // Halves round away from zero: a cap of 5 at scale 0.5 gives 2.5 and becomes 3, while a cap of 1
  // at 0.4 becomes 0.
  return static_cast<int>(std::lround(static_cast<double>(cap) * g_populationScale));
}

void AIContoller::Reflect(TypeBuilder<AIContoller>& t) {
  t.field("showStatus", &AIContoller::showStatus)
      .field("maxPeople", &AIContoller::maxPeople)
      .field("maxCars", &AIContoller::maxCars)
      .field("maxVehicles", &AIContoller::maxVehicles)
      .field("maxHumans", &AIContoller::maxHumans)
      .field("vehicleCamera", &AIContoller::vehicleCamera)
      .field("playerCamera", &AIContoller::playerCamera)
      .field("vehiclesPrefabs", &AIContoller::vehiclesPrefabs)
      .field("humansPrefabs", &AIContoller::humansPrefabs)
      .field("currentVehicles", &AIContoller::currentVehicles)
      .field("currentHumans", &AIContoller::currentHumans)
      .field("player", &AIContoller::player);
}

void AIContoller::Awake() {
  manager = this;
  if (PlayerCamera* cam = playerCamera.get()) player = &cam->transform();
  wantedLevelManager = GetComponent<WantedLevelManager>();
  // The authored caps, scaled once per manager (a reloaded scene brings a fresh one).
  maxCars = ScaledCap(maxCars);
  maxPeople = ScaledCap(maxPeople);
  maxVehicles = maxCars;
  maxHumans = maxPeople;
}

void AIContoller::OnDestroy() {
  // Another manager may have registered itself since; the test keeps this one from clearing that
  // entry.
  if (manager.get() == this) manager.Reset();
}

void AIContoller::Update() {
  // The manager may sit apart from the wanted level in small scenes: look it up until found.
  if (!wantedLevelManager) wantedLevelManager = WantedLevelManager::Find();
  const WantedLevelManager* w = wantedLevelManager.get();
  // Only the effective caps change here. maxCars and maxPeople keep the scaled values, so the caps
  // return as soon as the level is back at 0.
  if (w && w->currentWantedLevel > 0) {
    maxVehicles = 0;
    maxHumans = 0;
  } else {
    maxVehicles = maxCars;
    maxHumans = maxPeople;
  }
  if (!showStatus) return;
  frameCount += 1;
  dt += Time::deltaTime();
  // With updateRate 10 a window lasts 0.1 s. At 0.03 s per frame the fourth frame brings dt to
  // 0.12, fps becomes 4 / 0.12 = 33.3, and 0.02 s carries over.
  if (dt > 1 / updateRate) {
    fps = static_cast<float>(frameCount) / dt;
    dt -= 1 / updateRate;
    frameCount = 0;
  }
}

std::string AIContoller::VehiclesStatusText() const {
  return "Max Vehicles: " + std::to_string(currentVehicles) + "/" + std::to_string(maxVehicles);
}

std::string AIContoller::HumansStatusText() const {
  return "Max Humans: " + std::to_string(currentHumans) + "/" + std::to_string(maxHumans);
}

std::string AIContoller::FpsText() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "FPS: %.1f", static_cast<double>(fps));
  return buf;
}

void AIContoller::OnGUI() {
  if (!showStatus) return;
  GUI::contentColor = Color::black;
  GUI::Label({10, 30, 200, 20}, VehiclesStatusText());
  GUI::Label({10, 60, 200, 20}, HumansStatusText());
  GUI::Label({10, 100, 200, 20}, FpsText());
}

// A count that went negative would lift the cap for good: every later spawn would fit under it.
void AIContoller::ReleaseHuman() {
  if (currentHumans > 0) --currentHumans;
}

void AIContoller::ReleaseVehicle() {
  if (currentVehicles > 0) --currentVehicles;
}

}  // namespace game
