#pragma once
// A flat road with the real hero and car templates, a main camera carrying the on-foot and the
// vehicle camera, and the HUD pieces the vehicle entry switches (the three control panels, the
// enter and exit buttons) with the control hub in touch mode. Requests press the virtual button
// "VehicleInteraction" for one frame, as the HUD's buttons do.

#include <string>

#include "CarFixture.h"
#include "engine/animation/Animator.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/UITypes.h"
#include "game/player/GameControl.h"
#include "game/player/ThirdPersonCharacter.h"
#include "game/ui/GameplayUIHandler.h"
#include "game/vehicles/CarComponents.h"
#include "game/vehicles/DriveVehicle.h"
#include "game/vehicles/PlayerCamera.h"
#include "game/vehicles/VehicleCamera.h"

namespace game::test {

class DriveTestScene {
 public:
  DriveTestScene() {
    using namespace engine;
    RegisterEverything();
    RegisterUITypes();
    Input::Reset();
    f.world.GetOrAddSystem<InputSystem>();
    MakeRoad(f, {0, 0, 0}, {200, 1, 200});

    Entity* cam = f.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 3, -8});
    playerCamera = cam->AddComponent<PlayerCamera>();
    vehicleCamera = cam->AddComponent<VehicleCamera>();
    vehicleCamera->SetEnabled(false);

    Entity* hud = f.Create("HUD");
    control = hud->AddComponent<GameControl>();
    control->controlMode = ControlMode::touch;
    ui = hud->AddComponent<GameplayUIHandler>();
    auto panel = [&](const char* name, bool active) {
      Entity* e = f.Create(name);
      e->transform().SetParent(&hud->transform(), false);
      e->SetActive(active);
      return e;
    };
    ui->playerControls = panel("PlayerControls", true);
    ui->carControls = panel("CarControls", false);
    ui->heliControls = panel("HeliControls", false);
    ui->carEnterButton = panel("CarEnterButton", false);
    ui->bikeEnterButton = panel("BikeEnterButton", false);
    ui->heliEnterButton = panel("HeliEnterButton", false);
    ui->exitButton = panel("ExitButton", false);
    control->getInVehicle = panel("GetInVehicle", false);
  }
  ~DriveTestScene() { engine::Input::Reset(); }

  /// The hero template standing at `position`.
  engine::Entity* SpawnHero(engine::Vector3 position) {
    auto t = engine::TemplateLibrary::Get().Find("Hero");
    EXPECT_TRUE(t);
    hero = engine::World::Current().Instantiate(*t, position, engine::Quaternion::identity);
    drive = hero->GetComponent<DriveVehicle>();
    playerCamera->target = &hero->transform();
    return hero;
  }

  /// Presses "VehicleInteraction" for one frame and steps that frame.
  void Press() {
    engine::Input::SetDeviceButton("VehicleInteraction", true);
    f.Step();
    engine::Input::SetDeviceButton("VehicleInteraction", false);
  }

  /// Steps until `done` or `seconds` have passed; false on the time-out.
  template <class Fn>
  bool StepUntil(Fn done, float seconds) {
    const int frames = static_cast<int>(seconds / engine::test::SceneFixture::kFrame);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      f.Step();
    }
    return done();
  }

  /// Normalised time of the hero's current base-layer state.
  float StateTime() const {
    return hero->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).normalizedTime;
  }

  engine::test::SceneFixture f;
  GameControl* control = nullptr;
  GameplayUIHandler* ui = nullptr;
  PlayerCamera* playerCamera = nullptr;
  VehicleCamera* vehicleCamera = nullptr;
  engine::Entity* hero = nullptr;
  DriveVehicle* drive = nullptr;
};

}  // namespace game::test
