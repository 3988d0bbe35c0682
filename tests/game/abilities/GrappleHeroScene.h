#pragma once
// The hero with every ability of the grapple, glide and laser tests on the player scene (floor,
// main camera, HUD bars, keyboard mode): motor, input, health and energy, wall crawling, gliding,
// the grapple with its rope, and the laser firing the LaserBeam template. The follow camera has
// no target, so it stays where a test puts it; only its offset is read and written.

#include <string>

#include "engine/animation/HumanBodyBones.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/Log.h"
#include "engine/render/LineRenderer.h"
#include "game/abilities/GlidingSystem.h"
#include "game/abilities/GrappleSystem.h"
#include "game/abilities/GrapplingRope.h"
#include "game/abilities/LaserAttack.h"
#include "game/abilities/WallCrawlingSystem.h"
#include "game/player/PlayerTestScene.h"
#include "game/vehicles/PlayerCamera.h"

namespace game::test {

class GrappleHeroScene : public PlayerTestScene {
 public:
  static constexpr int kImpactLayer = 8;   // "Impact" in content/project.json
  static constexpr int kPlayerLayer = 10;  // "Player"
  static constexpr int kNpcLayer = 11;     // "NPC"
  static constexpr int kVehicleLayer = 12; // "Vehicle"
  static constexpr uint32_t kWorldLayers = (1u << 0) | (1u << kImpactLayer) | (1u << kNpcLayer) | (1u << kVehicleLayer);
  inline static const engine::Vector3 kCamOffset{0, 1.4f, 0};
  inline static const engine::Vector3 kSwingCamOffset{0, 2, -2};

  explicit GrappleHeroScene(engine::Vector3 heroStart = {0, 0, 0}) : PlayerTestScene(false, ControlMode::simple) {
    using namespace engine;
    ProjectSettings::Get().Load(ContentPath("project.json"));  // the layer names ("Impact")
    RegisterAudioTypes();  // the beam template's hum
    cam = camera->AddComponent<PlayerCamera>();
    cam->targetOffset = kCamOffset;

    AddHero(heroStart, true, kPlayerLayer);
    health->maxEnergy = 10;
    health->regainAfterSeconds = 2;
    crawl = hero->AddComponent<WallCrawlingSystem>();
    crawl->wallDetectionRange = 1;
    crawl->wallLayer = LayerMask(1u << kImpactLayer);
    gliding = hero->AddComponent<GlidingSystem>();
    gliding->glidingForwardSpeed = 10;
    gliding->glidingDownwardForce = 2;
    gliding->groundDetectionRange = 3;
    gliding->detectableLayers = LayerMask(kWorldLayers);
    grapple = hero->AddComponent<GrappleSystem>();
    grapple->grappleMoveSpeed = 1;
    grapple->grappleRange = 60;
    grapple->detectableLayers = LayerMask((1u << 0) | (1u << kImpactLayer) | (1u << kVehicleLayer));
    grapple->grappleCameraOffset = kSwingCamOffset;
    line = hero->AddComponent<LineRenderer>();
    rope = hero->AddComponent<GrapplingRope>();
    laser = hero->AddComponent<LaserAttack>();
    laser->laserPrefab.name = "LaserBeam";
    laser->damage = 50;
    laser->range = 60;
    laser->detectableLayers = LayerMask(kWorldLayers);
    laser->forceToApplyOnObject = 10;
  }

  /// A static box; `layer` 0 is "Default".
  engine::Entity* Box(const std::string& name, engine::Vector3 centre, engine::Vector3 size, int layer) {
    engine::Entity* e = f.Create(name);
    e->SetLayer(layer);
    e->transform().SetPosition(centre);
    e->AddComponent<engine::BoxCollider>()->size = size;
    return e;
  }
  /// Puts the camera at `from` looking at `at`.
  void Aim(engine::Vector3 from, engine::Vector3 at) {
    camera->transform().SetPosition(from);
    camera->transform().LookAt(at);
  }
  void Press(const std::string& button) {
    engine::Input::SetDeviceButton(button, true);
    f.Step();
    engine::Input::SetDeviceButton(button, false);
  }
  void Hold(const std::string& button, bool down) { engine::Input::SetDeviceButton(button, down); }
  void Stick(float h, float v) {
    engine::Input::SetDeviceAxis("Horizontal", h);
    engine::Input::SetDeviceAxis("Vertical", v);
  }
  /// Steps until the swing has ended and its end was processed (at most `maxFrames`).
  int StepUntilSwingDone(int maxFrames = 150) {
    int frames = 0;
    while ((grapple->isGrappling || grapple->endPending()) && frames < maxFrames) {
      f.Step();
      ++frames;
    }
    return frames;
  }
  engine::Vector3 pos() const { return hero->transform().position(); }
  /// No callback failed (a missing reference or another exception inside a hook).
  static bool NoHookErrors() { return !engine::Log::Contains("error in "); }

  PlayerCamera* cam = nullptr;
  WallCrawlingSystem* crawl = nullptr;
  GlidingSystem* gliding = nullptr;
  GrappleSystem* grapple = nullptr;
  engine::LineRenderer* line = nullptr;
  GrapplingRope* rope = nullptr;
  LaserAttack* laser = nullptr;
};

}  // namespace game::test
