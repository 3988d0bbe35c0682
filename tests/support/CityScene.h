#pragma once
// Builders of the scenes that city scenarios run through CityRun, and lookups in their dumps.
//
// Two kinds of scene: the city scene with its hand-made layer (content/scenes/City.json: the
// generated city, the hero at its start marker, the population spawner, bystanders, parked
// vehicles, pickups), cut down and with the hero put where a test needs it; or the generated city
// alone with the few entities a test brings (the hero, its follow camera, the HUD).

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/ProjectSettings.h"
#include "game/traffic/CityRun.h"

namespace game::test {

// ---- The city scene with its hand-made layer ----------------------------------------------------

/// content/scenes/City.json as it stands.
inline nlohmann::json CityScene() {
  std::ifstream in(std::string(engine::ContentRoot()) + "/scenes/City.json");
  return nlohmann::json::parse(in);
}

/// Puts the hero at `position` facing `yaw` degrees instead of at its start marker (its own
/// components, the marker placement among them, are dropped); returns its entity for more
/// overrides. A test failure when the scene has no hero.
inline nlohmann::json& PlaceHero(nlohmann::json& scene, const nlohmann::json& position, double yaw) {
  for (nlohmann::json& e : scene["entities"])
    if (e.value("name", "") == "Hero") {
      e["components"] = nlohmann::json::array();
      e["transform"] = {{"position", position}, {"rotation", {0, yaw, 0}}};
      return e;
    }
  ADD_FAILURE() << "the scene has no Hero";
  static nlohmann::json none;
  none = nlohmann::json::object();
  return none;
}

/// Takes the population spawner (CreateAI on the main camera) out: no traffic, no pedestrians.
inline void WithoutPopulation(nlohmann::json& scene) {
  for (nlohmann::json& e : scene["entities"]) {
    if (e.value("name", "") != "Main Camera") continue;
    nlohmann::json comps = nlohmann::json::array();
    for (const nlohmann::json& c : e["components"])
      if (c["type"] != "CreateAI") comps.push_back(c);
    e["components"] = comps;
  }
}

/// Keeps the entities whose name `keep` accepts, in their order.
inline void KeepEntities(nlohmann::json& scene, const std::function<bool(const std::string& name)>& keep) {
  nlohmann::json kept = nlohmann::json::array();
  for (const nlohmann::json& e : scene["entities"])
    if (keep(e.value("name", ""))) kept.push_back(e);
  scene["entities"] = kept;
}

// ---- The generated city with a test's own entities ----------------------------------------------

/// The generated city with `entities` and nothing else.
inline nlohmann::json OnGeneratedCity(const nlohmann::json& entities) {
  return {{"include", {"generated/scenes/City.json"}}, {"entities", entities}};
}

/// The hero (id 2) at `position` facing `yaw` degrees.
inline nlohmann::json HeroAt(const nlohmann::json& position, double yaw) {
  return {{"id", 2}, {"template", "Hero"}, {"name", "Hero"}, {"transform", {{"position", position}, {"rotation", {0, yaw, 0}}}}};
}

/// The main camera (id 3) at `position` with Euler `rotation`, following the hero (id 2) as the
/// on-foot camera does; walking is camera-relative, so its heading is the hero's "forward".
inline nlohmann::json FollowCamera(const nlohmann::json& position, const nlohmann::json& rotation) {
  return {{"id", 3},
          {"name", "Main Camera"},
          {"tag", "MainCamera"},
          {"transform", {{"position", position}, {"rotation", rotation}}},
          {"components",
           {{{"type", "Camera"}},
            {{"type", "PlayerCamera"},
             {"fields", {{"target", 2}, {"lineOfSightMask", {"Default", "Impact"}}, {"cameraDistance", 3.5},
                         {"targetOffset", {0.5, 1.7, 0}}}}}}}};
}

/// The HUD (id 5) in the keyboard control mode, so scripts drive the hero with keys and axes.
inline nlohmann::json KeyboardHud() {
  return {{"id", 5}, {"template", "HUD"}, {"name", "GameplayUI"}, {"overrides", {{"GameControl", {{"controlMode", 1}}}}}};
}

// ---- The dump -----------------------------------------------------------------------------------

/// Distance on the ground (x and z) between two dumped positions.
inline double Distance(const nlohmann::json& a, const nlohmann::json& b) {
  const double dx = a[0].get<double>() - b[0].get<double>(), dz = a[2].get<double>() - b[2].get<double>();
  return std::sqrt(dx * dx + dz * dz);
}

/// The dumped entity with id `id`, or null.
inline const nlohmann::json* ById(const CityRun& run, const nlohmann::json& id) {
  for (const nlohmann::json& e : run.dump["entities"])
    if (e["id"] == id) return &e;
  return nullptr;
}

inline bool HasComponent(const nlohmann::json& entity, const std::string& type) {
  for (const nlohmann::json& c : entity["components"])
    if (c["type"] == type) return true;
  return false;
}

/// The dumped entity named `name` that has a `type` component (other entities may share the name).
inline const nlohmann::json* NamedWith(const CityRun& run, const std::string& name, const std::string& type) {
  for (const nlohmann::json& e : run.dump["entities"])
    if (e["name"] == name && HasComponent(e, type)) return &e;
  return nullptr;
}

}  // namespace game::test
