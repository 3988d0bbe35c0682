/*
 * Builds a complete vehicle HUD in one constructor and leaves raw pointers to its parts in public
 * fields, so a test can pose the inputs, step the world and read the panels back. Control enters
 * through the vehicle camera: a test sets its target or switches it off, and the GameUI layer
 * picks its panels and readings accordingly. The constructor creates parents before children and
 * wires each reference into GameUI, the controller or MoveMap as soon as its object exists. A new
 * panel therefore has to be added after its parent and before the line that hands it on.
 */
#pragma once
// The vehicle HUD layer in a small scene: the gameplay HUD's control panels, the GameUI layer
// with tachometer, mini-map and big-map panels, the map cameras (not drawing until a test gives
// them textures), a map plane 150 m up, and a hero followed by the on-foot camera (whose orbit
// is switched off so tests place it by hand).

#include <string>

#include "../player/PlayerTestScene.h"
#include "CarFixture.h"
#include "engine/ui/Text.h"
#include "game/traffic/AIContoller.h"
#include "game/vehicles/GameUI.h"
#include "game/vehicles/MoveMap.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"

namespace game::test {

struct HudScene {
  static constexpr float kMapHeight = 150;  // m, the map plane's y

  HudScene() {
    using namespace engine;
    RegisterEverything();
    Entity* mgr = s.f.Create("AIController");
    manager = mgr->AddComponent<AIContoller>();
    vcam = s.camera->AddComponent<VehicleCamera>();
    manager->vehicleCamera = vcam;
    hero = s.f.Create("Hero");
    playerCamera = s.camera->AddComponent<PlayerCamera>();
    playerCamera->target = &hero->transform();
    playerCamera->SetEnabled(false);
    manager->playerCamera = playerCamera;

    // Looping over the fields' addresses lets one statement fill all four. They are siblings under
    // the HUD, hudRoot included, so hiding hudRoot leaves the activeSelf of the other three
    // unchanged and each can be checked separately.
    for (Entity** p : {&playerPanel, &carPanel, &heliPanel, &hudRoot}) *p = s.Add("Panel", {0, 0}, {0, 0}, {10, 10}, s.hud);
    s.ui->playerControls = playerPanel;
    s.ui->carControls = carPanel;
    s.ui->heliControls = heliPanel;
    s.ui->HudObject = hudRoot;

    Entity* layer = s.Add("VehicleHud", {0, 0}, {0, 0}, {960, 540}, s.hud);
    gameUI = layer->AddComponent<GameUI>();
    tacho = s.Add("Tachometer", {1, 0}, {-120, 120}, {200, 200}, layer);
    bigMap = s.Add("BigMap", {0, 0}, {0, 0}, {960, 540}, layer);
    // The map starts closed. The map plane is parented to this entity further down, so it is
    // inactive in the hierarchy until the map opens.
    bigMap->SetActive(false);
    miniMap = s.Add("MiniMap", {0, 1}, {100, -100}, {180, 180}, layer);
    vehiclePanel = s.Add("VehiclePanel", {0, 0}, {0, 0}, {10, 10}, layer);
    footPanel = s.Add("FootPanel", {0, 0}, {0, 0}, {10, 10}, layer);
    gameUI->panels.tachometer = tacho;
    gameUI->panels.bigMap = bigMap;
    gameUI->panels.miniMap = miniMap;
    gameUI->panels.vehicleControl = vehiclePanel;
    gameUI->panels.playerControl = footPanel;
    speed = s.Add("Speed", {0.5f, 0.5f}, {0, 0}, {80, 30}, tacho)->AddComponent<Text>();
    gear = s.Add("Gear", {0.5f, 0.5f}, {0, -30}, {40, 30}, tacho)->AddComponent<Text>();
    needle = s.Add("Needle", {0.5f, 0.5f}, {0, 0}, {4, 80}, tacho)->AddComponent<Image>();
    boost = s.Add("Boost", {0.5f, 0}, {0, 10}, {150, 10}, tacho)->AddComponent<Image>();
    // The order matters: needle and boost are both images, speed and gear both texts, so swapping
    // either pair would still compile.
    gameUI->vehicleUI = {needle, boost, speed, gear};

    miniMapCamera = MapCamera("MiniMapCamera", -60);
    gameUI->mapUI.miniMapView = miniMapCamera;
    bigMapCamera = MapCamera("BigMapCamera", -600);
    // Moves the camera off the x and z origin that MapCamera gives it, so a return to this home
    // position can be told apart from a reset to zero.
    bigMapCamera->transform().SetPosition({10, kMapHeight + 10, 20});
    gameUI->mapUI.bigMapView = bigMapCamera;
    Entity* plane = s.Add("MapPlane", {0, 0}, {0, 0}, {960, 540}, bigMap);
    plane->transform().SetLocalPosition({0, kMapHeight, 0});
    moveMap = plane->AddComponent<MoveMap>();
    moveMap->bigMapView = bigMapCamera;
    gameUI->mapUI.mapPlane = &plane->transform();
  }

  // Creates an orthographic camera at y = 160, 10 m above the map plane, pitched 90 degrees to
  // look straight down. The far plane of 400 m reaches past the map plane and the ground at y = 0.
  // Both callers pass a negative size.
  engine::Camera* MapCamera(const std::string& name, float size) {
    engine::Entity* e = s.f.Create(name);
    e->transform().SetPositionAndRotation({0, kMapHeight + 10, 0}, engine::Quaternion::Euler(90, 180, 0));
    auto* cam = e->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = size;
    cam->farClipPlane = 400;
    return cam;
  }

  // Initialised before the constructor body runs, which matters because everything there is
  // created through it. The pointers below are plain references that this struct never deletes.
  PlayerTestScene s{false};
  AIContoller* manager = nullptr;
  VehicleCamera* vcam = nullptr;
  PlayerCamera* playerCamera = nullptr;
  GameUI* gameUI = nullptr;
  engine::Entity* hero = nullptr;
  engine::Entity *playerPanel = nullptr, *carPanel = nullptr, *heliPanel = nullptr, *hudRoot = nullptr;
  engine::Entity *tacho = nullptr, *bigMap = nullptr, *miniMap = nullptr, *vehiclePanel = nullptr, *footPanel = nullptr;
  engine::Text *speed = nullptr, *gear = nullptr;
  engine::Image *needle = nullptr, *boost = nullptr;
  engine::Camera* miniMapCamera = nullptr;
  engine::Camera* bigMapCamera = nullptr;
  MoveMap* moveMap = nullptr;
};

}  // namespace game::test
