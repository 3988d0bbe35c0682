#pragma once
// Shared set-up of the content tests: every type the game registers, the content's project
// settings, a floor, and spawning a template by name through the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/AnimationTypes.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/ProjectSettings.h"
#include "engine/core/Reflect.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "engine/input/InputTypes.h"
#include "engine/navigation/NavigationTypes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UITypes.h"
#include "game/GameTypes.h"
#include "support/SceneFixture.h"

namespace content::test {

using namespace engine;

inline void RegisterEverything() {
  RegisterCoreTypes();
  RegisterInputTypes();
  RegisterPhysicsTypes();
  RegisterAnimationTypes();
  RegisterNavigationTypes();
  RegisterAudioTypes();
  RegisterRenderTypes();
  RegisterUITypes();
  game::RegisterGameTypes();
  AudioSystem::SetNullDevice(true);
  ProjectSettings::Get().Load(ContentPath("project.json"));
}

/// Names of every file in content/templates (without ".json"), sorted.
inline std::vector<std::string> AllTemplateNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(ContentPath("templates")))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// Log lines at warning level or above since the fixture was made, one per line of text.
inline std::string Complaints() {
  std::string out;
  for (const LogLine& l : Log::Lines())
    if (l.level >= LogLevel::Warning) out += std::string(Log::LevelName(l.level)) + ": " + l.text + "\n";
  return out;
}

/// A static 100 m floor whose top is at y = 0, and the listener every scene has.
inline Entity* MakeStage(engine::test::SceneFixture& f) {
  Entity* floor = f.Create("Floor");
  floor->transform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {100, 1, 100};
  f.Create("Listener")->AddComponent<AudioListener>();
  return floor;
}

/// The templates of the content set made here (the hero and the cars have their own tests).
inline const std::vector<std::string>& ContentSetTemplates() {
  static const std::vector<std::string> names = {
      "Pedestrian_A", "Pedestrian_B", "Pedestrian_C", "Cop", "Bike_Sport", "Helicopter", "Pickup_Pistol",
      "Pickup_Rifle", "Pickup_RocketLauncher", "CashPickup", "Bullet", "Rocket", "Shell", "HitImpact",
      "MuzzleFlash", "Explosion", "VehicleFire", "TyreSmoke", "WindEffect", "LaserBeam"};
  return names;
}

inline Entity* Spawn(engine::test::SceneFixture& f, const std::string& name, Vector3 position = Vector3::zero,
                     Quaternion rotation = Quaternion::identity) {
  auto t = TemplateLibrary::Get().Find(name);
  if (!t) {
    ADD_FAILURE() << "no template named " << name;
    return nullptr;
  }
  return f.world.Instantiate(*t, position, rotation);
}

/// Components of type T on the entity and below it, inactive entities included.
template <class T>
std::vector<T*> AllBelow(const Entity& root) {
  return root.GetComponentsInChildren<T>(true);
}

/// The entity and every entity below it, parents first.
inline std::vector<Entity*> Descendants(Entity& root) {
  std::vector<Entity*> out{&root};
  for (size_t i = 0; i < out.size(); ++i)
    for (Transform* c : out[i]->transform().children()) out.push_back(&c->entity());
  return out;
}

}  // namespace content::test
